! The recorded application through the mpi_f08 module, whose calls reach
! the library past any C MPI_Init. With the argument "thread" it starts
! with MPI_Init_thread.
program recorded
  use mpi_f08
  implicit none
  integer :: rank, provided
  character(len=16) :: mode
  call get_command_argument(1, mode)
  if (mode == "thread") then
    call MPI_Init_thread(MPI_THREAD_FUNNELED, provided)
  else
    call MPI_Init()
  end if
  call MPI_Comm_rank(MPI_COMM_WORLD, rank)
  call MPI_Finalize()
end program recorded
