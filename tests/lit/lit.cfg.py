# lit configuration of the driver tests: every test runs the driver copied
# into the fake installation tree, in an environment cleared of everything
# that would change what the driver does.
import os
import platform
import shutil
import sys

import lit.formats

config.name = "vornd"
# lit's own shell, so the tests do not depend on the host's shell.
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".test"]
config.excludes = ["Inputs"]
config.test_source_root = os.path.dirname(os.path.abspath(__file__))
config.test_exec_root = config.vorn_obj_root

# Variables the driver reads, or sets for its children, and the stand-in's
# controls: a value left over from the calling shell would change the result.
cleared = {"COMPILER_PATH", "LIBRARY_PATH", "LPATH", "COLUMNS"}
cleared_prefixes = ("VORN_", "DRELL_", "COLLECT_")
for name in list(config.environment):
    if name in cleared or name.startswith(cleared_prefixes):
        del config.environment[name]

# Temporary files of the driver land in the build tree, where a test can look
# for leftovers without seeing other programs' files.
scratch = os.path.join(config.vorn_obj_root, "tmp")
os.makedirs(scratch, exist_ok=True)
for name in ("TMPDIR", "TMP", "TEMP"):
    config.environment[name] = scratch

# --param spec_trace=1 runs every test with the spec trace on, into a file
# beside the tests: everything a test checks must come out the same.
if lit_config.params.get("spec_trace"):
    config.environment["VORN_SPEC_TRACE"] = os.path.join(config.vorn_obj_root, "spec-trace.log")

config.environment["PATH"] = os.pathsep.join(
    [config.vorn_lit_tools_dir, config.environment.get("PATH", "")])

# A Windows build runs its programs under wine when the machine is not
# Windows itself: %run goes in front of every command that starts a built
# program directly (%vornd carries it already); elsewhere it is empty.
windows_build = getattr(config, "vorn_windows_build", False)
if platform.system() == "Windows" or windows_build:
    config.available_features.add("host-windows")
else:
    config.available_features.add("host-posix")
run_prefix = ""


def windows_path(path):
    # Wine's drive Z: is the POSIX root.
    return ("Z:" + path if path.startswith("/") else path).replace("/", "\\")


if windows_build and platform.system() != "Windows":
    if not config.vorn_emulator:
        lit_config.fatal("a Windows build needs wine to run its programs (set CMAKE_CROSSCOMPILING_EMULATOR)")
    # The real interpreter, not a launcher script that needs the test's PATH.
    run_prefix = '"%s" "%s" "%s" ' % (sys.executable,
                                      os.path.join(config.test_source_root, "Inputs", "wine-run.py"),
                                      config.vorn_emulator)
    config.environment["WINEPREFIX"] = os.environ.get(
        "WINEPREFIX", os.path.join(config.vorn_build_root, "wine-prefix"))
    config.environment["WINEDEBUG"] = os.environ.get("WINEDEBUG", "-all")
    # Wine itself runs with the PATH and TMPDIR lit was started with, so it
    # finds its own programs and the wineserver already running.
    config.environment["VORN_WINE_UNIX_PATH"] = os.environ.get("PATH", os.defpath)
    if "TMPDIR" in os.environ:
        config.environment["VORN_WINE_TMPDIR"] = os.environ["TMPDIR"]

# The end-to-end tests (e2e/) put the real assembler and linker of the target
# into an installation tree; without them they are reported UNSUPPORTED.
arm_tools = {tool: shutil.which("arm-none-eabi-" + tool, path=config.environment["PATH"])
             for tool in ("as", "ld", "ar", "readelf")}
if all(arm_tools.values()):
    config.available_features.add("arm-binutils")
else:
    lit_config.note("arm-none-eabi-%s not found on PATH: the end-to-end tests with the real "
                    "assembler and linker are UNSUPPORTED (install the Debian package "
                    "binutils-arm-none-eabi; scripts/setup does so when run as root)"
                    % "/-".join(tool for tool, path in arm_tools.items() if not path))

# The real compilers the back ends run (backends/): ldc2 and clang, with the
# target's assembler for their output.  Without them the lanes that compile
# real programs are reported UNSUPPORTED.
# VORN_LDC2 and VORN_CLANG of the calling shell name them as they would for a user.
real_compilers = {tool: os.environ.get(variable) or shutil.which(tool, path=config.environment["PATH"])
                  for tool, variable in (("ldc2", "VORN_LDC2"), ("clang", "VORN_CLANG"))}
if all(real_compilers.values()) and arm_tools["as"]:
    config.available_features.add("real-backends")
else:
    lit_config.note("%s not found on PATH: the tests that compile with the real back ends are "
                    "UNSUPPORTED (install the Debian packages ldc, clang and binutils-arm-none-eabi; "
                    "scripts/setup does so when run as root)"
                    % ", ".join([tool for tool, path in real_compilers.items() if not path] +
                                ([] if arm_tools["as"] else ["arm-none-eabi-as"])))

# Longer names first where one is the start of another (%fakelibexec and
# %fakelib): lit replaces them in this order.
config.substitutions.extend([
    # The driver's first argument as the driver receives it: wine hands a
    # program its own path in Windows form.  (Quoted for lit's shell, and
    # lit reads the replacement as a regular-expression template.)
    ("%vornd-argv0", ("'%s'" % (windows_path(config.vorn_fake_vornd) if run_prefix
                                else config.vorn_fake_vornd)).replace("\\", "\\\\")),
    ("%vornd", run_prefix + config.vorn_fake_vornd),
    ("%run ", run_prefix),
    ("%fakeroot", config.vorn_fake_root),
    ("%fakelibexec", config.vorn_fake_libexecdir),
    ("%fakelib", config.vorn_fake_libdir),
    ("%faketooldir", config.vorn_fake_tooldir),
    ("%standin", config.vorn_standin),
    # Windows only: stops a command by a console event or from outside.
    ("%interrupter", run_prefix + config.vorn_interrupter),
    # The tool forwarder as built (forward/), to be copied under a tool's name.
    ("%forwarder", config.vorn_forward),
    ("%version", config.vorn_version),
    ("%exeext", config.vorn_exe_suffix),
    ("%scratch", scratch),
    ("%status", '"%s" "%s"' % (config.python_executable,
                               os.path.join(config.test_source_root, "Inputs", "run-status.py"))),
    ("%python", '"%s"' % config.python_executable),
    ("%readelf", '"%s"' % (arm_tools["readelf"] or "arm-none-eabi-readelf")),
])
