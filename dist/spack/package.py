# Spack package of nevi_info. Copy this file into a package repository as
# packages/nevi_info/package.py, then: spack install nevi_info ^mpich (or
# ^openmpi, or the site's MPI); spack install --test=root runs the check
# below, and spack test run nevi_info the same one later.

from spack.package import *

try:
    # Spack 1.0 moved the build systems into the builtin repository.
    from spack_repo.builtin.build_systems.cmake import CMakePackage
except ImportError:
    pass


class NeviInfo(CMakePackage):
    """Prints the control variables, performance variables, categories and
    event types that the MPI library declares through the MPI tool
    information interface, with their values."""

    # No public host serves the tarball. A site puts the one that
    # `cmake --build build --target package_source` makes into its Spack
    # source mirror, as nevi_info/nevi_info-VERSION.tar.gz (Spack fetches
    # from mirrors before this URL), and records its sha256 with
    # `spack checksum nevi_info VERSION`.
    url = "file:///opt/sources/nevi_info-1.1.0.tar.gz"

    version("1.1.0")

    depends_on("c", type="build")
    depends_on("cxx", type="build")
    # The configuration uses try_compile(SOURCE_FROM_CONTENT), new in 3.25.
    depends_on("cmake@3.25:", type="build")
    # Snapshots are read back with RapidJSON's headers, compiled in.
    depends_on("rapidjson", type="build")
    # Readings and snapshots are digested with xxHash's header, inlined.
    depends_on("xxhash", type="build")
    # MPI 3.1's tool information interface; configuring refuses an MPI without it.
    depends_on("mpi@3.1:")

    def cmake_args(self):
        mpi = self.spec["mpi"]
        return [
            # FindMPI asks Spack's MPI through its own wrapper, whatever
            # mpicc comes first on PATH.
            self.define("NEVI_MPI", "auto"),
            self.define("MPI_C_COMPILER", mpi.mpicc),
            # The module file that `cmake --install` writes names the MPI by
            # its Spack name and its own launcher.
            self.define("NEVI_MODULE_MPI", mpi.name),
            self.define("NEVI_MODULE_MPIEXEC", join_path(mpi.prefix.bin, "mpiexec")),
            self.define("NEVI_TESTS", False),
        ]

    @run_after("install")
    @on_package_attributes(run_tests=True)
    def check_install(self):
        self.test_version()

    def test_version(self):
        """nevi_info -version runs and names the MPI it was built with"""
        nevi_info = which(self.prefix.bin.nevi_info)
        out = nevi_info("-version", output=str, error=str)
        assert out.startswith(f"nevi_info {self.version}\n"), out
        expected = {"mpich": "MPICH Version:", "openmpi": "Open MPI v"}.get(self.spec["mpi"].name)
        if expected:
            assert expected in out, f"expected '{expected}' in: {out}"
