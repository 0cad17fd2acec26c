#!/usr/bin/env python3
"""Checks the Spack package and the EasyBuild recipe without Spack or
EasyBuild, which cannot be installed here.

Each recipe is run as Python against stand-ins that record what it uses; every
directive, argument and easyconfig parameter must be one of those that Spack's
and EasyBuild's documentation describe (the lists below), the facts the
recipes repeat (version, tarball name, CMake's minimum, the CMake options)
must agree with the project, and their checks run against this build's
program installed into a scratch prefix.

Usage: recipes_test.py SOURCE_DIR BUILD_DIR CMAKE SCRATCH_DIR MPI_ID
"""

import os
import re
import shutil
import subprocess
import sys
import types
import unittest

SOURCE, BUILD, CMAKE, SCRATCH, MPI_ID = sys.argv[1:6]
PREFIX = os.path.join(SCRATCH, "prefix")

# Spack's package API (packaging guide and spack.package): each directive
# with the keyword arguments it documents.
SPACK_DIRECTIVES = {
    "version": {"sha256", "md5", "url", "preferred", "deprecated", "tag", "branch", "commit",
                "submodules", "expand", "extension", "get_full_repo", "no_cache"},
    "depends_on": {"when", "type", "patches"},
    "variant": {"default", "description", "values", "multi", "validator", "when", "sticky"},
    "conflicts": {"when", "msg"},
    "requires": {"policy", "when", "msg"},
    "provides": {"when"},
    "patch": {"level", "when", "working_dir", "sha256", "archive_sha256"},
    "license": {"checked_by", "when"},
    "maintainers": set(),
    "resource": {"name", "destination", "placement", "when", "url", "sha256", "git", "tag"},
}
SPACK_DEPENDENCY_TYPES = {"build", "link", "run", "test"}
SPACK_PHASES = {"cmake", "build", "install"}  # CMakePackage's
SPACK_TEST_ATTRIBUTES = {"run_tests"}
SPACK_CLASS_ATTRIBUTES = {"homepage", "url", "git", "list_url", "list_depth", "urls"}

# EasyBuild's easyconfig parameters (docs: "Available easyconfig
# parameters"), with those of the CMakeMake easyblock and the constants a
# recipe may name.
EASYBUILD_PARAMETERS = {
    "easyblock", "name", "version", "versionsuffix", "homepage", "description", "docurls",
    "software_license", "software_license_urls", "toolchain", "toolchainopts", "source_urls",
    "sources", "patches", "checksums", "builddependencies", "dependencies", "osdependencies",
    "preconfigopts", "configopts", "prebuildopts", "buildopts", "preinstallopts",
    "installopts", "runtest", "pretestopts", "testopts", "parallel", "maxparallel",
    "start_dir", "skipsteps", "sanity_check_paths", "sanity_check_commands",
    "modextrapaths", "modextravars", "modloadmsg", "modunloadmsg", "moduleclass",
    "whatis", "postinstallcmds",
    # CMakeMake
    "separate_build_dir", "build_type", "srcdir", "configure_cmd", "generator",
    "build_shared_libs", "abs_path_compilers", "allow_system_boost", "install_target",
}
EASYBUILD_MANDATORY = {"name", "version", "homepage", "description", "toolchain"}
EASYBUILD_CONSTANTS = {"SOURCE_TAR_GZ": "%(name)s-%(version)s.tar.gz",
                       "SOURCELOWER_TAR_GZ": "%(namelower)s-%(version)s.tar.gz"}


def read(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as stream:
        return stream.read()


def project_version():
    return re.search(r"project\(nevi_info VERSION ([0-9.]+)", read("CMakeLists.txt")).group(1)


def cmake_minimum():
    return re.search(r"cmake_minimum_required\(VERSION ([0-9.]+)\)", read("CMakeLists.txt")).group(1)


def version_tuple(text):
    return tuple(int(part) for part in text.split("."))


def tarball_name():
    # The name that package_source gives the tarball.
    name = re.search(r"set\(CPACK_SOURCE_PACKAGE_FILE_NAME ([^)]+)\)", read("dist/CMakeLists.txt"))
    return name.group(1).replace("${PROJECT_VERSION}", project_version()) + ".tar.gz"


def project_cmake_text():
    texts = [read("CMakeLists.txt")]
    for folder in ("cmake", "dist"):
        for name in os.listdir(os.path.join(SOURCE, folder)):
            if name.endswith(".cmake") or name == "CMakeLists.txt":
                texts.append(read(os.path.join(folder, name)))
    return "\n".join(texts)


def defined_names(arguments):
    return [re.match(r"-D([A-Za-z0-9_]+)(:[A-Z]+)?=", argument).group(1) for argument in arguments]


def install_prefix():
    if not os.path.isdir(PREFIX):
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", PREFIX], check=True,
                       stdout=subprocess.DEVNULL)
    return PREFIX


class Prefix(str):
    """Spack's Prefix: an attribute is a path below it."""

    def __getattr__(self, name):
        return Prefix(os.path.join(self, name))


class Executable:
    def __init__(self, path):
        self.path = path

    def __call__(self, *arguments, output=None, error=None):
        done = subprocess.run([self.path, *arguments], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"{self.path} exited with status {done.returncode}: {done.stderr}")
        return done.stdout if output is str else None


def load_spack_package(with_spack_repo):
    """Runs package.py against a stand-in spack.package (and, for Spack 1.0
    and later, spack_repo's CMake build system); returns the class and the
    directives it called."""
    calls = []

    def directive(name):
        def record(*arguments, **keywords):
            calls.append((name, arguments, keywords))
        return record

    def run_after(phase, when=None):
        calls.append(("run_after", (phase,), {} if when is None else {"when": when}))
        return lambda method: method

    def on_package_attributes(**attributes):
        calls.append(("on_package_attributes", (), attributes))
        return lambda method: method

    class CMakePackage:
        def __init__(self, concretized, prefix):
            self.spec, self.prefix = concretized, prefix

        # Spack's package knows its concrete version as `version`.
        @property
        def version(self):
            return self.spec.version

        @staticmethod
        def define(name, value):
            if isinstance(value, bool):
                return f"-D{name}:BOOL={'ON' if value else 'OFF'}"
            return f"-D{name}:STRING={value}"

    package_module = types.ModuleType("spack.package")
    for name in SPACK_DIRECTIVES:
        setattr(package_module, name, directive(name))
    package_module.run_after = run_after
    package_module.on_package_attributes = on_package_attributes
    package_module.which = lambda path: Executable(path) if os.access(path, os.X_OK) else None
    package_module.Executable = Executable
    package_module.join_path = os.path.join
    package_module.__all__ = [name for name in vars(package_module) if not name.startswith("_")]
    if not with_spack_repo:
        package_module.CMakePackage = CMakePackage
        package_module.__all__.append("CMakePackage")
    modules = {"spack": types.ModuleType("spack"), "spack.package": package_module}
    if with_spack_repo:
        cmake_module = types.ModuleType("spack_repo.builtin.build_systems.cmake")
        cmake_module.CMakePackage = CMakePackage
        for name in ("spack_repo", "spack_repo.builtin", "spack_repo.builtin.build_systems"):
            modules[name] = types.ModuleType(name)
        modules[cmake_module.__name__] = cmake_module
    saved = {name: sys.modules.get(name) for name in modules}
    sys.modules.update(modules)
    try:
        namespace = {"__name__": "nevi_info_package"}
        exec(compile(read("dist/spack/package.py"), "dist/spack/package.py", "exec"), namespace)
    finally:
        for name, module in saved.items():
            if module is None:
                sys.modules.pop(name, None)
            else:
                sys.modules[name] = module
    return namespace["NeviInfo"], calls


class Concretized:
    def __init__(self, version, mpi):
        self.version, self.mpi = version, mpi

    def __getitem__(self, name):
        assert name == "mpi", name
        return self.mpi


def mpi_dependency(name, prefix):
    return types.SimpleNamespace(name=name, prefix=Prefix(prefix),
                                 mpicc=os.path.join(prefix, "bin", "mpicc"))


class SpackPackage(unittest.TestCase):
    def test_uses_documented_directives_only(self):
        for with_spack_repo in (True, False):
            package, calls = load_spack_package(with_spack_repo)
            self.assertEqual([base.__name__ for base in package.__mro__[1:-1]], ["CMakePackage"])
            for name, arguments, keywords in calls:
                if name == "run_after":
                    self.assertIn(arguments[0], SPACK_PHASES)
                elif name == "on_package_attributes":
                    self.assertLessEqual(set(keywords), SPACK_TEST_ATTRIBUTES)
                else:
                    self.assertLessEqual(set(keywords), SPACK_DIRECTIVES[name], name)
                if name == "depends_on" and "type" in keywords:
                    types_ = keywords["type"]
                    types_ = {types_} if isinstance(types_, str) else set(types_)
                    self.assertLessEqual(types_, SPACK_DEPENDENCY_TYPES)
            attributes = {name for name in vars(package) if not name.startswith("_")
                          and not callable(getattr(package, name))}
            self.assertLessEqual(attributes, SPACK_CLASS_ATTRIBUTES)

    def test_agrees_with_the_project(self):
        package, calls = load_spack_package(True)
        versions = [arguments[0] for name, arguments, _ in calls if name == "version"]
        self.assertIn(project_version(), versions)
        self.assertTrue(package.url.endswith("/" + tarball_name()), package.url)
        dependencies = {arguments[0]: keywords for name, arguments, keywords in calls
                        if name == "depends_on"}
        self.assertIn(f"cmake@{cmake_minimum()}:", dependencies)
        self.assertEqual(dependencies[f"cmake@{cmake_minimum()}:"], {"type": "build"})
        mpi = [name for name in dependencies if name.split("@")[0] == "mpi"]
        self.assertEqual(len(mpi), 1)
        self.assertEqual(dependencies[mpi[0]], {}, "the MPI is linked and run")
        # The headers the build compiles in, which configuring looks for.
        for headers in ("rapidjson", "xxhash"):
            self.assertEqual(dependencies.get(headers), {"type": "build"}, headers)

    def test_cmake_arguments_name_spack_mpi(self):
        package, _ = load_spack_package(True)
        instance = package(Concretized(project_version(), mpi_dependency("openmpi", "/spack/openmpi")), Prefix("/p"))
        arguments = instance.cmake_args()
        cmake_text = project_cmake_text()
        for name in defined_names(arguments):
            self.assertIn(name, cmake_text, f"{name} is no option of the project")
        self.assertIn("-DMPI_C_COMPILER:STRING=/spack/openmpi/bin/mpicc", arguments)
        self.assertIn("-DNEVI_MODULE_MPI:STRING=openmpi", arguments)

    def test_install_check_runs_the_program(self):
        package, _ = load_spack_package(True)
        prefix = Prefix(install_prefix())
        package(Concretized(project_version(), mpi_dependency(MPI_ID, "/usr")), prefix).check_install()
        # It tells one MPI from the other.
        other = {"mpich": "openmpi", "openmpi": "mpich"}.get(MPI_ID)
        if other:
            with self.assertRaises(AssertionError):
                package(Concretized(project_version(), mpi_dependency(other, "/usr")), prefix).check_install()
        with self.assertRaises(AssertionError):
            package(Concretized("0.0.1", mpi_dependency(MPI_ID, "/usr")), prefix).check_install()


def load_easyconfig():
    folder = os.path.join(SOURCE, "dist", "easybuild")
    names = [name for name in os.listdir(folder) if name.endswith(".eb")]
    assert len(names) == 1, names
    namespace = dict(EASYBUILD_CONSTANTS)
    exec(compile(read(os.path.join("dist", "easybuild", names[0])), names[0], "exec"), namespace)
    parameters = {name: value for name, value in namespace.items()
                  if not name.startswith("__") and name not in EASYBUILD_CONSTANTS}
    return names[0], parameters


def fill(text, parameters):
    return text % {"name": parameters["name"], "namelower": parameters["name"].lower(),
                   "version": parameters["version"]}


class EasyBuildRecipe(unittest.TestCase):
    def test_uses_documented_parameters_only(self):
        _, parameters = load_easyconfig()
        self.assertLessEqual(set(parameters), EASYBUILD_PARAMETERS)
        self.assertLessEqual(EASYBUILD_MANDATORY, set(parameters))
        self.assertEqual(parameters["easyblock"], "CMakeMake")
        self.assertIn(parameters["toolchain"]["name"], {"gompi", "foss"})

    def test_agrees_with_the_project(self):
        file_name, parameters = load_easyconfig()
        self.assertEqual(parameters["name"], "nevi_info")
        self.assertEqual(parameters["version"], project_version())
        toolchain = parameters["toolchain"]
        self.assertEqual(file_name, f"nevi_info-{project_version()}-{toolchain['name']}-{toolchain['version']}.eb")
        self.assertEqual([fill(source, parameters) for source in parameters["sources"]], [tarball_name()])
        cmake = [dependency for dependency in parameters["builddependencies"] if dependency[0] == "CMake"]
        self.assertEqual(len(cmake), 1)
        self.assertGreaterEqual(version_tuple(cmake[0][1]), version_tuple(cmake_minimum()))
        # The headers the build compiles in, which configuring looks for.
        names = {dependency[0] for dependency in parameters["builddependencies"]}
        self.assertLessEqual({"RapidJSON", "xxHash"}, names)
        options = re.findall(r"-D[A-Za-z0-9_]+(?::[A-Z]+)?=", parameters["configopts"])
        self.assertIn("-DNEVI_MPI=", options)
        cmake_text = project_cmake_text()
        for name in defined_names(options):
            self.assertIn(name, cmake_text, f"{name} is no option of the project")

    def test_sanity_checks_hold_for_the_installed_program(self):
        _, parameters = load_easyconfig()
        prefix = install_prefix()
        # The module file is named after the MPI: the recipe's is Open MPI's.
        recipe_mpi = re.search(r"-DNEVI_MODULE_MPI=(\w+)", parameters["configopts"]).group(1)
        for path in parameters["sanity_check_paths"]["files"]:
            path = fill(path, parameters).replace(f"-{recipe_mpi}.lua", f"-{MPI_ID}.lua")
            self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)
        for path in parameters["sanity_check_paths"]["dirs"]:
            self.assertTrue(os.path.isdir(os.path.join(prefix, fill(path, parameters))), path)
        environment = dict(os.environ, PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"])
        for command in parameters["sanity_check_commands"]:
            command = fill(command, parameters)
            done = subprocess.run(["bash", "-c", "set -o pipefail; " + command], env=environment,
                                  capture_output=True, text=True)
            # A check that names Open MPI holds only for an Open MPI build.
            expected = MPI_ID == "openmpi" or "Open MPI" not in command
            self.assertEqual(done.returncode == 0, expected, f"{command}: {done.stderr}")
        for name, path in parameters["modextrapaths"].items():
            self.assertTrue(os.path.isdir(os.path.join(prefix, path)), f"{name}: {path}")


if __name__ == "__main__":
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    unittest.main(argv=sys.argv[:1], verbosity=2)
