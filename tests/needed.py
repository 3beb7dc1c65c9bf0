"""What a built module asks of the dynamic loader: its shared libraries, the
symbols it takes from them and its thread-local segment (see
tests/test_static_tls.py)."""
import re
import struct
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


def undefined_symbols(path):
    """The names (without version) of the functions and objects an ELF file
    takes from other libraries."""
    out = subprocess.run(["readelf", "--dyn-syms", "-W", str(path)], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[6] == "UND":
            names.add(fields[7].split("@")[0])
    return names


# How code registers work for exit(): the destructors of static objects and
# atexit() handlers. The module keeps its own definition of both (native/
# runtime/static_lifetime.cpp), so that exit destroys nothing a thread still
# inside a call may read.
EXIT_REGISTRATION = {"__cxa_atexit", "atexit"}


PT_DYNAMIC = 2
PT_TLS = 7
DT_NULL = 0
DT_FLAGS = 30
DF_STATIC_TLS = 0x10

# The bound on the module's thread-local segment: with it, more than 1 KB of
# glibc's spare static TLS stays for the other libraries of the process.
# Scalars may be thread-locals of their own; anything larger goes behind a
# PerThread pointer.
MODULE_TLS_BUDGET = 512


def elf_tls(path):
    """(size in memory of the PT_TLS segment, 0 if none; whether the dynamic
    flags ask for static TLS) of a 64-bit little-endian ELF file."""
    with open(path, "rb") as f:
        header = f.read(64)
        assert header[:4] == b"\x7fELF" and header[4] == 2 and header[5] == 1, path
        (phoff,) = struct.unpack_from("<Q", header, 0x20)
        phentsize, phnum = struct.unpack_from("<HH", header, 0x36)
        f.seek(phoff)
        table = f.read(phentsize * phnum)
        tls_size = 0
        static_tls = False
        for i in range(phnum):
            p_type, _, p_offset, _, _, p_filesz, p_memsz, _ = struct.unpack_from("<IIQQQQQQ", table, i * phentsize)
            if p_type == PT_TLS:
                tls_size = p_memsz
            elif p_type == PT_DYNAMIC:
                f.seek(p_offset)
                dynamic = f.read(p_filesz)
                for at in range(0, len(dynamic) - 15, 16):
                    tag, value = struct.unpack_from("<qQ", dynamic, at)
                    if tag == DT_NULL:
                        break
                    if tag == DT_FLAGS:
                        static_tls = bool(value & DF_STATIC_TLS)
        return tls_size, static_tls
