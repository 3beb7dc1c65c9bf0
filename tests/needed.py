"""The shared libraries a built module asks the dynamic loader for."""
import re
import subprocess

# glibc's own libraries: present on every system the manylinux tags describe.
GLIBC = {"libc.so.6", "libm.so.6", "libdl.so.2", "librt.so.1", "libpthread.so.0", "libresolv.so.2",
         "libutil.so.1"}
# The unwinder glibc itself loads to end a thread (pthread_exit and
# pthread_cancel need it): the module shares it, so that such an unwind can
# pass through the module's frames, and every system that ends threads has it.
UNWINDER = {"libgcc_s.so.1"}
LOADER = re.compile(r"ld-linux(-[\w-]+)?\.so\.\d+\Z")


def needed(path):
    """The NEEDED entries of an ELF file, in order."""
    out = subprocess.run(["readelf", "-d", str(path)], check=True, capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def beyond_glibc(path):
    return [n for n in needed(path) if n not in GLIBC and n not in UNWINDER and not LOADER.match(n)]
