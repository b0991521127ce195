"""Session fixtures: one configured build tree, one staged install and the
packages built from it. The build directory is the packaging helper's own
(LOCKVALE_PKG_BUILD_DIR, default <repo>/build-pkg)."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).parent))

REPO = pathlib.Path(__file__).resolve().parents[2]
BUILD_TARGETS = ["lockvale-desktop", "lv_icons", "lv_package_docs"]
# The host the end-to-end sandbox serves the sample vault on.
SAMPLE_VAULT_HOST = "vault.lockvale.test"


def run(cmd, **kwargs):
    """Runs a command; on failure the test fails with its output."""
    result = subprocess.run([str(c) for c in cmd], capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        pytest.fail(f"{' '.join(map(str, cmd))} exited {result.returncode}\n"
                    f"{result.stdout[-4000:]}\n{result.stderr[-4000:]}")
    return result


def cache_value(build_dir, name):
    for line in (build_dir / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    raise KeyError(name)


@pytest.fixture(scope="session")
def build_dir():
    path = pathlib.Path(os.environ.get("LOCKVALE_PKG_BUILD_DIR", REPO / "build-pkg"))
    # An existing build tree keeps its build type, so pointing
    # LOCKVALE_PKG_BUILD_DIR at a tree that already has the program does not
    # rebuild it. Skipping the install-all dependency means installing (and
    # so packaging) needs only the targets built below, not every unit test.
    # A new tree is built for the sample vault, so that the packaged program
    # can be started against it.
    first_time = [] if (path / "CMakeCache.txt").exists() else [
        "-DCMAKE_BUILD_TYPE=Release", f"-DLOCKVALE_VAULT_HOST={SAMPLE_VAULT_HOST}"]
    run(["cmake", "-S", REPO, "-B", path, *first_time,
         "-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON"])
    run(["cmake", "--build", path, "-j2", "--target", *BUILD_TARGETS])
    return path


@pytest.fixture(scope="session")
def app_id(build_dir):
    return cache_value(build_dir, "LOCKVALE_APP_ID")


@pytest.fixture(scope="session")
def version(build_dir):
    return cache_value(build_dir, "CMAKE_PROJECT_VERSION")


@pytest.fixture(scope="session")
def staged(build_dir, tmp_path_factory):
    """The install tree: DESTDIR staging of an install to /usr."""
    destdir = tmp_path_factory.mktemp("destdir")
    run(["cmake", "--install", build_dir, "--prefix", "/usr"],
        env={**os.environ, "DESTDIR": str(destdir)})
    return destdir / "usr"


def build_package(build_dir, out_dir, generator, config="CPackConfig.cmake"):
    run(["cpack", "-G", generator, "-B", out_dir, "--config", build_dir / config])
    return out_dir


@pytest.fixture(scope="session")
def deb(build_dir, tmp_path_factory):
    out = build_package(build_dir, tmp_path_factory.mktemp("deb"), "DEB")
    (package,) = out.glob("*.deb")
    return package


@pytest.fixture(scope="session")
def extracted_deb(deb, tmp_path_factory):
    """The .deb's files unpacked into a directory, as dpkg would lay them out."""
    root = tmp_path_factory.mktemp("deb-root")
    run(["dpkg-deb", "-x", deb, root])
    return root


@pytest.fixture(scope="session")
def rpm(build_dir, tmp_path_factory):
    if shutil.which("rpmbuild") is None:
        pytest.skip("rpmbuild is not installed")
    out = build_package(build_dir, tmp_path_factory.mktemp("rpm"), "RPM")
    (package,) = out.glob("*.rpm")
    return package


@pytest.fixture(scope="session")
def source_tarball(build_dir, tmp_path_factory):
    out = build_package(build_dir, tmp_path_factory.mktemp("source"), "TGZ",
                        "CPackSourceConfig.cmake")
    (package,) = out.glob("*.tar.gz")
    return package
