! The recorded application through the mpi module: its calls reach the
! library's Fortran entry points. With the argument "thread" it starts
! with MPI_Init_thread.
program recorded
  use mpi
  implicit none
  integer :: ierror, rank, provided
  character(len=16) :: mode
  call get_command_argument(1, mode)
  if (mode == "thread") then
    call MPI_Init_thread(MPI_THREAD_FUNNELED, provided, ierror)
  else
    call MPI_Init(ierror)
  end if
  call MPI_Comm_rank(MPI_COMM_WORLD, rank, ierror)
  call MPI_Finalize(ierror)
end program recorded
