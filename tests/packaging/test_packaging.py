"""Install layout, desktop integration metadata, icons and packages of
Lockvale Desktop, checked with the same tools distributions use."""

import configparser
import json
import os
import re
import subprocess
import tarfile
import xml.etree.ElementTree as ET

import pytest

from conftest import REPO, SAMPLE_VAULT_HOST, cache_value, run
from icon_formats import icns_elements, ico_images, png_size

DESCRIPTION = "Lockvale Desktop \u2014 Zero-knowledge password manager"
HICOLOR_SIZES = [(32, "32x32"), (128, "128x128"), (256, "256x256")]
MAIN_WINDOW_TITLE = "Lockvale \u2014 Password Manager"
# The indicator libraries the program opens at run time, in the order it tries
# them, and the Debian packages that hold them.
INDICATOR_SONAMES = ["libayatana-appindicator3.so.1", "libappindicator3.so.1"]
INDICATOR_PACKAGES = ["libayatana-appindicator3-1", "libappindicator3-1"]


def installed_files(app_id):
    """Every file an install puts under the prefix, relative to it."""
    files = ["bin/lockvale-desktop",
             f"share/applications/{app_id}.desktop",
             f"share/metainfo/{app_id}.metainfo.xml",
             "share/man/man1/lockvale-desktop.1.gz",
             "share/doc/lockvale-desktop/copyright",
             "share/doc/lockvale-desktop/changelog.gz"]
    files += [f"share/icons/hicolor/{d}/apps/{app_id}.png" for _, d in HICOLOR_SIZES]
    return files


def desktop_entry(staged, app_id):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(staged / "share/applications" / f"{app_id}.desktop", encoding="utf-8")
    return parser["Desktop Entry"]


# ---- the install tree -----------------------------------------------------

def test_install_contains_every_file_and_nothing_else(staged, app_id):
    found = sorted(str(p.relative_to(staged)) for p in staged.rglob("*") if p.is_file())
    assert found == sorted(installed_files(app_id))
    assert os.access(staged / "bin/lockvale-desktop", os.X_OK)


def test_install_manifest_lists_every_installed_file(build_dir, staged, app_id):
    # Uninstalling a plain `cmake --install` means removing what the
    # manifest lists, so it must name every file. The manifest is written by
    # the install that `staged` runs, so this test asks for it rather than
    # relying on an earlier test having installed.
    manifest = set((build_dir / "install_manifest.txt").read_text().split())
    assert manifest == {f"/usr/{f}" for f in installed_files(app_id)}


# ---- desktop entry ---------------------------------------------------------

def test_desktop_file_validates(staged, app_id):
    result = run(["desktop-file-validate", staged / "share/applications" / f"{app_id}.desktop"])
    assert "error:" not in result.stdout + result.stderr


def test_desktop_entry_launches_the_program_with_its_icon(staged, app_id):
    entry = desktop_entry(staged, app_id)
    assert entry["Type"] == "Application"
    assert entry["Name"] == "Lockvale"
    assert entry["Comment"] == DESCRIPTION
    assert entry["Categories"].rstrip(";").split(";") == ["Utility", "Security"]
    program = entry["Exec"].split()[0]
    assert os.access(staged / "bin" / program, os.X_OK), entry["Exec"]
    for _, directory in HICOLOR_SIZES:
        assert (staged / "share/icons/hicolor" / directory / "apps" / f"{entry['Icon']}.png").is_file()


def test_startup_wm_class_is_the_name_gtk_gives_the_window(staged, app_id):
    # Without an application id GTK names windows after the program:
    # WM_CLASS instance on X11 and app_id on Wayland are both the file name.
    entry = desktop_entry(staged, app_id)
    assert entry["StartupWMClass"] == os.path.basename(entry["Exec"].split()[0])


# ---- AppStream metadata ----------------------------------------------------

def test_metainfo_validates(staged, app_id):
    run(["appstreamcli", "validate", "--no-net",
         staged / "share/metainfo" / f"{app_id}.metainfo.xml"])


def test_metainfo_describes_this_release(staged, app_id, version):
    root = ET.parse(staged / "share/metainfo" / f"{app_id}.metainfo.xml").getroot()
    assert root.get("type") == "desktop-application"
    assert root.findtext("id") == app_id
    assert root.findtext("name") == "Lockvale"
    assert root.findtext("summary") == DESCRIPTION.split(" \u2014 ")[1]
    assert root.findtext("developer_name") == "Marlbrook"
    assert root.findtext("metadata_license") == "CC0-1.0"
    assert root.findtext("project_license")
    assert root.find("description/p") is not None
    assert root.find("content_rating").get("type").startswith("oars-")
    assert [r.get("version") for r in root.findall("releases/release")] == [version]
    assert re.fullmatch(r"\d{4}-\d{2}-\d{2}", root.find("releases/release").get("date"))
    launchable = root.find("launchable")
    assert launchable.get("type") == "desktop-id"
    assert (staged / "share/applications" / launchable.text).is_file()


# ---- icons -----------------------------------------------------------------

@pytest.mark.parametrize("size,directory", HICOLOR_SIZES)
def test_theme_icons_have_their_directory_size(staged, app_id, size, directory):
    data = (staged / "share/icons/hicolor" / directory / "apps" / f"{app_id}.png").read_bytes()
    assert png_size(data) == (size, size)


@pytest.mark.parametrize("name,size", [("32x32.png", 32), ("128x128.png", 128),
                                       ("128x128@2x.png", 256)])
def test_generated_png_icons_have_their_stated_size(build_dir, name, size):
    assert png_size((build_dir / "icons" / name).read_bytes()) == (size, size)


def test_ico_holds_the_standard_sizes(build_dir):
    images = ico_images((build_dir / "icons/icon.ico").read_bytes())
    assert [size for size, _ in images] == [16, 24, 32, 48, 64, 128, 256]
    for size, png in images:
        assert png_size(png) == (size, size)


def test_icns_holds_the_standard_elements(build_dir):
    expected = {"icp4": 16, "icp5": 32, "icp6": 64, "ic07": 128, "ic08": 256,
                "ic09": 512, "ic10": 1024}
    elements = icns_elements((build_dir / "icons/icon.icns").read_bytes())
    assert [kind for kind, _ in elements] == list(expected)
    for kind, png in elements:
        assert png_size(png) == (expected[kind], expected[kind]), kind


# ---- Debian package ---------------------------------------------------------

def deb_field(info, name):
    match = re.search(rf"^ {name}: (.*)$", info, re.MULTILINE)
    assert match, f"no {name} field in\n{info}"
    return match.group(1)


def deb_dependency_groups(field):
    """A Depends field as its groups of alternatives, package names only."""
    return [[alternative.split()[0] for alternative in group.split(" | ")]
            for group in field.split(", ")]


def test_deb_declares_runtime_dependencies(deb, version):
    info = run(["dpkg-deb", "--info", deb]).stdout
    assert deb_field(info, "Package") == "lockvale-desktop"
    assert deb_field(info, "Version") == version
    groups = deb_dependency_groups(deb_field(info, "Depends"))
    depends = [group[0] for group in groups]
    for library in ["libgtk-3-0", "libwebkit2gtk-4.1-0"]:
        assert library in depends
    assert any(re.fullmatch(r"libicu\d+", d) for d in depends), depends
    # The program ends at start without an indicator library, so one of the
    # two it loads is a hard dependency, not a recommendation.
    assert INDICATOR_PACKAGES in groups, groups


def test_deb_contains_the_installed_files(deb, app_id):
    listing = run(["dpkg-deb", "--contents", deb]).stdout
    paths = {line.split()[-1].removeprefix(".") for line in listing.splitlines()}
    for f in installed_files(app_id):
        assert f"/usr/{f}" in paths


def test_lintian_reports_no_errors(deb, build_dir):
    result = subprocess.run(["lintian", "--no-tag-display-limit", str(deb)],
                            capture_output=True, text=True)
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    # Kept for the summary that run.sh prints.
    (build_dir / "lintian.txt").write_text("".join(t + "\n" for t in tags) or "(none)\n")
    errors = [t for t in tags if t.startswith("E: ")]
    assert errors == [], result.stdout + result.stderr
    assert result.returncode == 0, result.stdout + result.stderr


# ---- RPM package -------------------------------------------------------------

def test_rpm_contains_the_files_and_dependencies(rpm, app_id, version):
    assert run(["rpm", "-qp", "--queryformat", "%{NAME} %{VERSION}", rpm]).stdout == \
        f"lockvale-desktop {version}"
    files = set(run(["rpm", "-qpl", rpm]).stdout.split())
    for f in installed_files(app_id):
        assert f"/usr/{f}" in files
    assert not any(f in files for f in ["/usr/share/icons", "/usr/share/applications", "/usr/bin"])
    requires = run(["rpm", "-qp", "--requires", rpm]).stdout.splitlines()
    for library in ["libgtk-3.so.0", "libwebkit2gtk-4.1.so.0"]:
        assert any(r.startswith(library + "(") for r in requires), requires
    # Either indicator library, by soname, in one requirement.
    either = [r for r in requires if "appindicator" in r]
    assert len(either) == 1, requires
    assert re.fullmatch(r"\((\S+) or (\S+)\)", either[0]), either
    assert re.findall(r"(lib[\w.-]+\.so\.\d+)\(\)\(64bit\)", either[0]) == INDICATOR_SONAMES


# ---- the indicator library the packages depend on ----------------------------

@pytest.mark.parametrize("soname", INDICATOR_SONAMES)
def test_packaged_program_loads_the_indicator_library_the_packages_name(extracted_deb, soname):
    # The library is opened by name at run time, so the name is in the
    # (stripped) program as a string; a package that requires a library the
    # program does not load would let it start without a tray.
    program = (extracted_deb / "usr/bin/lockvale-desktop").read_bytes()
    assert b"\0" + soname.encode() + b"\0" in program


def test_debian_indicator_package_ships_the_library_the_program_loads():
    # The first alternative is the one apt picks; it must be a real package
    # that holds the library under the soname the program opens.
    package, soname = INDICATOR_PACKAGES[0], INDICATOR_SONAMES[0]
    listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True)
    assert listing.returncode == 0, f"{package} is not installed: {listing.stderr}"
    assert any(os.path.basename(path) == soname for path in listing.stdout.split()), listing.stdout


# ---- the packaged program runs -----------------------------------------------

def test_program_from_the_deb_shows_the_sample_vault(extracted_deb, build_dir, tmp_path):
    if os.geteuid() != 0:
        pytest.skip("the sample vault's sandbox (tests/e2e/sandbox) needs root")
    host = cache_value(build_dir, "LOCKVALE_VAULT_HOST")
    if host != SAMPLE_VAULT_HOST:
        pytest.skip(f"{build_dir} is built for {host}, not for the sample vault")
    program = extracted_deb / "usr/bin/lockvale-desktop"
    # The build tree is hidden from the program: what it needs must be in the package.
    sandbox = subprocess.run(
        [str(REPO / "tests/e2e/sandbox"), "--keep-logs", str(tmp_path / "sandbox-logs"),
         "/usr/bin/python3", str(REPO / "tests/packaging/vault_probe.py"),
         "--hide", str(build_dir), str(program), str(tmp_path)],
        capture_output=True, text=True, timeout=300)
    assert sandbox.returncode == 0, sandbox.stdout + sandbox.stderr
    probe = json.loads((tmp_path / "probe.json").read_text())
    output = (tmp_path / "program.log").read_text(errors="replace")[-4000:]
    assert probe["status"] is None, f"the program ended with status {probe['status']}:\n{output}"
    assert MAIN_WINDOW_TITLE in probe["window_titles"], output
    vault_requests = [(r["method"], r["path"]) for r in probe["requests"] if r["host"] == host]
    for request in [("GET", "/"), ("GET", "/vault.css"), ("GET", "/page-life.js")]:
        assert request in vault_requests, probe["requests"]
    assert probe["painted"], f"the window stayed one flat colour (window.png in {tmp_path})"


# ---- source tarball ----------------------------------------------------------

def test_source_tarball_has_the_sources_without_build_output(source_tarball, version):
    with tarfile.open(source_tarball) as archive:
        names = archive.getnames()
    top = f"lockvale-desktop-{version}"
    assert all(n == top or n.startswith(top + "/") for n in names)
    inner = {n.removeprefix(top + "/") for n in names}
    for required in ["CMakeLists.txt", "art/LockvaleMark.cpp", "cmake/Packaging.cmake",
                     "packaging/lockvale-desktop.desktop.in", "tests/packaging/run.sh"]:
        assert required in inner
    tracked = subprocess.run(["git", "-C", str(REPO), "ls-files"], capture_output=True,
                             text=True).stdout.split()
    missing = [f for f in tracked if f not in inner]
    assert missing == [], "tracked files left out of the tarball"
    leaked = [n for n in inner if re.match(r"(\.git|build[^/]*|out|_CPack_Packages)(/|$)", n)]
    assert leaked == []
