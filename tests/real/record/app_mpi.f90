! The recorded application through the mpi module: its calls reach the
! library's Fortran entry points.
program recorded
  use mpi
  implicit none
  integer :: ierror, rank
  call MPI_Init(ierror)
  call MPI_Comm_rank(MPI_COMM_WORLD, rank, ierror)
  call MPI_Finalize(ierror)
end program recorded
