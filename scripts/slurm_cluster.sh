#!/usr/bin/env bash
# A one-node Slurm cluster of its own, for the tests that run jobs under
# srun, salloc and sbatch:
#   scripts/slurm_cluster.sh start DIR [CPUS]   munge, slurmctld and slurmd, all state under DIR
#   scripts/slurm_cluster.sh stop DIR           stops them by their process ids
# Clients find the cluster with SLURM_CONF=DIR/slurm.conf. Every address is
# 127.0.0.1 and the ports are ones the kernel had free, so that clusters of
# several test runs work side by side. The node is this host, under its own
# name: Open MPI's mpirun inside an allocation then starts its processes
# itself instead of through srun. It declares CPUS (default 64) whatever
# the machine has, since a job asking for more tasks than the node's CPUs
# waits for ever. Without Slurm or munge installed, start says so and ends
# with status 77.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop DIR [CPUS]" >&2
  exit 2
}
[[ $# -ge 2 ]] || usage
action=$1
dir=$2
cpus=${3:-64}
[[ $action != start ]] || mkdir -p "$dir"
# The pid files and the sockets below name the directory this way whatever
# the caller's.
if [[ -d $dir ]]; then dir=$(cd "$dir" && pwd); fi

# The processes started, by name.
daemons=(slurmd slurmctld munged)

# Whether any of the processes named is still running: one that ended and
# waits for its parent to collect it (state Z) is not.
alive() {
  local pid state
  for pid in "$@"; do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || continue
    [[ -n $state && $state != Z ]] && return 0
  done
  return 1
}

# The process ids of this cluster's job steps: each slurmstepd listens on a
# socket in the node's spool directory.
step_pids() {
  ss -xlpH 2>/dev/null | grep -F " $dir/spool/" | grep -o 'pid=[0-9]*' | cut -d= -f2 |
    sort -u || true
}

stop_cluster() {
  local pids=() name tries=0
  # Jobs a failed test left behind are cancelled while the daemons can
  # still end their steps.
  if [[ -s $dir/slurmctld.pid ]] && alive "$(<"$dir/slurmctld.pid")"; then
    local jobs
    jobs=$(SLURM_CONF=$dir/slurm.conf squeue -h -o %A 2>/dev/null || true)
    if [[ -n $jobs ]]; then
      # shellcheck disable=SC2086
      SLURM_CONF=$dir/slurm.conf scancel $jobs 2>/dev/null || true
      while [[ -n $(SLURM_CONF=$dir/slurm.conf squeue -h -o %A 2>/dev/null) ]] &&
        ((tries++ < 50)); do
        sleep 0.1
      done
    fi
  fi
  for name in "${daemons[@]}"; do
    [[ -s $dir/$name.pid ]] && pids+=("$(<"$dir/$name.pid")")
  done
  # shellcheck disable=SC2207
  pids+=($(step_pids))
  if [[ ${#pids[@]} -gt 0 ]]; then
    kill -TERM "${pids[@]}" 2>/dev/null || true
    tries=0
    while alive "${pids[@]}" && ((tries++ < 100)); do sleep 0.1; done
    # A step whose slurmd is gone waits for it for ever.
    kill -KILL "${pids[@]}" 2>/dev/null || true
  fi
  for name in "${daemons[@]}"; do rm -f "$dir/$name.pid"; done
  if [[ -s $dir/munge_dir ]]; then rm -rf "$(<"$dir/munge_dir")"; fi
  rm -f "$dir/munge_dir"
}

if [[ $action == stop ]]; then
  stop_cluster
  exit 0
fi
[[ $action == start ]] || usage

for program in munged slurmctld slurmd sinfo srun; do
  if ! command -v "$program" >/dev/null && [[ ! -x /usr/sbin/$program ]]; then
    echo "$0: $program is not installed (Debian packages slurm-wlm and munge): no cluster" >&2
    exit 77
  fi
done
PATH=$PATH:/usr/sbin

# A cluster started before in DIR is stopped first: its ports and state
# would be taken for this one's.
stop_cluster
# shellcheck disable=SC2154
trap 'status=$?; [[ $status -eq 0 ]] || stop_cluster; exit $status' EXIT
mkdir -p "$dir/state" "$dir/spool" "$dir/log"
rm -rf "$dir/state/"* "$dir/spool/"* "$dir/tmp"

# The socket's path must fit a socket address (108 bytes), which a build
# directory deep in a file system may not.
munge_dir=$(mktemp -d /tmp/nevi-munge.XXXXXX)
echo "$munge_dir" >"$dir/munge_dir"
chmod 0711 "$munge_dir"
head -c 1024 /dev/urandom >"$munge_dir/key"
chmod 0400 "$munge_dir/key"
socket=$munge_dir/socket
munged --foreground --force --key-file="$munge_dir/key" --socket="$socket" \
  --pid-file="$munge_dir/munged.pid" --log-file="$dir/log/munged.log" \
  --seed-file="$munge_dir/seed" </dev/null >>"$dir/log/munged.log" 2>&1 &
echo $! >"$dir/munged.pid"

# Two ports the kernel has free now: each daemon binds its own at once.
read -r controller_port node_port < <(python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))')

host=$(hostname -s)
# Slurm's pmix plugin keeps each step's files under a directory named by the
# job and step ids alone, in /tmp unless told otherwise: each cluster has its
# own, and job ids that start where no other cluster's do (from its port).
mkdir -p "$dir/tmp"
echo "PMIxCliTmpDirBase=$dir/tmp" >"$dir/mpi.conf"
cat >"$dir/slurm.conf" <<EOF
ClusterName=nevi
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/%n
SlurmctldPidFile=$dir/slurmctld.pidfile
SlurmdPidFile=$dir/slurmd.pidfile
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
ReturnToService=2
SlurmdParameters=config_overrides
MailProg=/bin/true
FirstJobId=$((controller_port * 1000))
TmpFS=$dir/tmp
KillWait=2
NodeName=$host NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP OverSubscribe=FORCE:4
EOF
export SLURM_CONF=$dir/slurm.conf
mkdir -p "$dir/spool/$host"

# Wait for munge's socket before the daemons that authenticate through it.
tries=0
until [[ -S $socket ]]; do
  ((tries++ < 100)) || { echo "$0: munged did not start (see $dir/log/munged.log)" >&2; exit 1; }
  sleep 0.05
done

slurmctld -D -i </dev/null >>"$dir/log/slurmctld.out" 2>&1 &
echo $! >"$dir/slurmctld.pid"
slurmd -D -N "$host" </dev/null >>"$dir/log/slurmd.out" 2>&1 &
echo $! >"$dir/slurmd.pid"

tries=0
until [[ $(sinfo -h -o %t 2>/dev/null) == idle ]]; do
  if ((tries++ > 300)); then
    echo "$0: the node did not become idle (see $dir/log)" >&2
    sinfo >&2 || true
    exit 1
  fi
  for name in slurmctld slurmd; do
    kill -0 "$(<"$dir/$name.pid")" 2>/dev/null ||
      { echo "$0: $name ended (see $dir/log)" >&2; exit 1; }
  done
  sleep 0.1
done
echo "SLURM_CONF=$SLURM_CONF"
