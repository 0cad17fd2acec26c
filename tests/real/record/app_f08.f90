! The recorded application through the mpi_f08 module, whose calls reach
! the library past any C MPI_Init.
program recorded
  use mpi_f08
  implicit none
  integer :: rank
  call MPI_Init()
  call MPI_Comm_rank(MPI_COMM_WORLD, rank)
  call MPI_Finalize()
end program recorded
