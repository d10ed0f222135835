# lit configuration of the driver tests: every test runs the driver copied
# into the fake installation tree, in an environment cleared of everything
# that would change what the driver does.
import os
import platform
import shutil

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

config.environment["PATH"] = os.pathsep.join(
    [config.vorn_lit_tools_dir, config.environment.get("PATH", "")])

if platform.system() == "Windows":
    config.available_features.add("host-windows")
else:
    config.available_features.add("host-posix")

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

# Longer names first where one is the start of another (%fakelibexec and
# %fakelib): lit replaces them in this order.
config.substitutions.extend([
    ("%vornd", config.vorn_fake_vornd),
    ("%fakeroot", config.vorn_fake_root),
    ("%fakelibexec", config.vorn_fake_libexecdir),
    ("%fakelib", config.vorn_fake_libdir),
    ("%faketooldir", config.vorn_fake_tooldir),
    ("%standin", config.vorn_standin),
    ("%version", config.vorn_version),
    ("%exeext", config.vorn_exe_suffix),
    ("%scratch", scratch),
    ("%status", '"%s" "%s"' % (config.python_executable,
                               os.path.join(config.test_source_root, "Inputs", "run-status.py"))),
    ("%python", '"%s"' % config.python_executable),
    ("%readelf", '"%s"' % (arm_tools["readelf"] or "arm-none-eabi-readelf")),
])
