"""moc with a result cache, for the build's automatic moc steps.

usage: python3 -B -I -S moc_cache.py --moc <moc> --source-root <dir> --build-root <dir> -- <moc arguments...>

A fresh clone's build runs moc again for every header although the compiler
cache serves its compiles; one moc run reads some four hundred headers. This
keeps moc's results, in the way the compiler cache's direct mode keeps a
compile's:

- The key covers this script's entry format, the moc executable (its path and
  its file's hash), every argument with the source and build trees' absolute
  roots replaced by placeholders (so that two clones in different folders
  share entries), the place of the build tree relative to the source tree
  (moc's output includes the header by a path relative to the output), the
  content of each file given with --include (the compiler's predefined macros)
  instead of its path, and the input header's content.
- An entry records every file moc read (its dependency file) with its
  content hash; a lookup hits only when each of them still has that hash. One
  key keeps a few such variants, newest first.
- The output and the dependency file are written with the paths of this
  build; an output that names either root is never stored.
- A miss runs moc itself and stores its result through a temporary file and a
  rename, so a parallel build never reads half an entry. A result whose
  dependencies changed while moc ran is not stored.
- The cache folder is ZEL_MOC_CACHE_DIR, or "zel-moc" in the compiler cache's
  folder (CCACHE_DIR, or what `ccache --get-config cache_dir` answers). Its size
  stays under ZEL_MOC_CACHE_MAX_SIZE (bytes, or with a suffix k, M or G;
  256M by default): each of its sixteen sub-folders drops its oldest entries
  when above its share.
- ZEL_MOC_CACHE=0, a disabled compiler cache (CCACHE_DISABLE), or a cache
  folder that cannot be written runs plain moc. So does any call that is not
  one header's moc run with a dependency file (moc's version and help, which
  the build system asks for).
- ZEL_MOC_CACHE_LOG names a file that gets one line per event ("hit", "miss",
  "stored" or "not stored: <why>", the milliseconds since the start, the
  input), for measurements and tests.
"""

import hashlib
import marshal
import os
import sys
import time
import zlib

# Changes whenever the key or the entry's form changes.
FORMAT = "zel-moc-cache 1"
VARIANTS = 4
SUBDIRS = "0123456789abcdef"
# A dependency written this shortly before moc started, or after, may have been
# read half-written or in its older form: such a result is not stored.
TOO_NEW_NS = 10_000_000
# Only roots of plain path characters are replaced; anything else stays uncached.
PLAIN = frozenset("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+-")
# A root is replaced where it is a whole path's start: not right after or
# before a character that would make it part of a longer name.
NAME_BEFORE = frozenset("_.~/-")
NAME_AFTER = frozenset("_.~-")
SRC_TOKEN = "\0S\0"
BLD_TOKEN = "\0B\0"
# moc calls whose output is something else than one header's code and its
# dependency file.
PASSTHROUGH = {
    "-h", "--help", "--help-all", "-v", "--version", "-E", "--output-json",
    "--collect-json", "--dep-file-path", "--dep-file-rule-name",
}


STARTED = time.monotonic()


def log(what, path):
    line = "%s %d %s" % (what, (time.monotonic() - STARTED) * 1000, path)
    path = os.environ.get("ZEL_MOC_CACHE_LOG")
    if not path:
        return
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(fd, (line + "\n").encode())
    finally:
        os.close(fd)


def content_hash(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:32]


def plain_moc(moc, args):
    os.execv(moc, [moc] + args)


def cache_folder():
    if os.environ.get("ZEL_MOC_CACHE", "1").lower() in ("0", "off", "no", "false"):
        return None
    if os.environ.get("CCACHE_DISABLE", "").lower() not in ("", "0", "false", "no"):
        return None
    folder = os.environ.get("ZEL_MOC_CACHE_DIR")
    if not folder:
        base = os.environ.get("CCACHE_DIR")
        if not base:
            import subprocess

            try:
                base = subprocess.run(["ccache", "--get-config", "cache_dir"],
                                      capture_output=True, text=True, check=True).stdout.strip()
            except (OSError, subprocess.CalledProcessError):
                return None
        if not base:
            return None
        folder = os.path.join(base, "zel-moc")
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError:
        return None
    if not os.access(folder, os.W_OK | os.X_OK):
        return None
    return folder


class Roots:
    """The two trees' roots, and their placeholders."""

    def __init__(self, source, build):
        # The longer root first: the build tree usually lies inside the source tree.
        pairs = sorted([(source, SRC_TOKEN), (build, BLD_TOKEN)], key=lambda p: -len(p[0]))
        self.pairs = pairs

    @staticmethod
    def plain(root):
        return root.startswith("/") and all(c in PLAIN for c in root)

    def hide(self, text):
        for root, token in self.pairs:
            if root not in text:
                continue
            parts = []
            done = 0
            at = text.find(root)
            while at >= 0:
                end = at + len(root)
                before = text[at - 1] if at > 0 else " "
                after = text[end] if end < len(text) else " "
                if (before.isalnum() or before in NAME_BEFORE or after.isalnum()
                        or after in NAME_AFTER):
                    at = text.find(root, at + 1)
                    continue
                parts.append(text[done:at])
                parts.append(token)
                done = end
                at = text.find(root, end)
            parts.append(text[done:])
            text = "".join(parts)
        return text

    def hide_arg(self, arg):
        if arg.startswith("-I"):
            return "-I" + self.hide(arg[2:])
        return self.hide(arg)

    def show(self, text):
        for root, token in self.pairs:
            text = text.replace(token, root)
        return text

    def named_in(self, text):
        return any(root in text for root, _ in self.pairs)


class Call:
    """One header's moc run, as the build system asks for it; None when the
    call is anything else."""

    def __init__(self, args):
        self.args = args
        self.output = None
        self.includes = []
        self.input = None

    @staticmethod
    def parse(args):
        call = Call(args)
        if not args or "--output-dep-file" not in args:
            return None
        i = 0
        while i < len(args):
            arg = args[i]
            if arg in PASSTHROUGH or arg.startswith("@"):
                return None
            if arg in ("-o", "--include"):
                if i + 1 >= len(args):
                    return None
                if arg == "-o":
                    if call.output is not None:
                        return None
                    call.output = args[i + 1]
                else:
                    call.includes.append(args[i + 1])
                i += 2
                continue
            i += 1
        last = args[-1]
        if call.output is None or last.startswith("-") or last == call.output:
            return None
        if len(args) >= 2 and args[-2] in ("-o", "--include"):
            return None
        call.input = last
        return call


def make_key(moc, call, roots, source_root, build_root):
    h = hashlib.sha256()

    def feed(*parts):
        for part in parts:
            data = part.encode("utf-8", "surrogateescape")
            h.update(len(data).to_bytes(8, "little"))
            h.update(data)

    feed(FORMAT, os.path.realpath(moc), content_hash(moc),
         os.path.relpath(source_root, build_root))
    args = call.args
    i = 0
    while i < len(args):
        arg = args[i]
        if arg == "--include":
            feed(arg, "content:" + content_hash(args[i + 1]))
            i += 2
            continue
        feed(roots.hide_arg(arg))
        i += 1
    feed("input:" + content_hash(call.input))
    return h.hexdigest()


def parse_deps(text):
    """The files a moc dependency file names, or None when it is not of the
    plain form moc writes for paths without spaces."""
    if "\\ " in text or "$" in text:
        return None
    words = text.replace("\\\n", " ").split()
    if not words or not words[0].endswith(":"):
        return None
    return words[1:]


def read_entry(path):
    try:
        with open(path, "rb") as f:
            entry = marshal.loads(zlib.decompress(f.read()))
    except (OSError, ValueError, EOFError, TypeError, zlib.error):
        return None
    if not isinstance(entry, dict) or entry.get("format") != FORMAT:
        return None
    return entry


def write_atomically(path, data):
    tmp = "%s.tmp-%d-%d" % (path, os.getpid(), time.time_ns())
    try:
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def matches(variant, roots, skip):
    for stored_path, digest in variant["deps"]:
        path = roots.show(stored_path)
        if path in skip:
            continue
        try:
            if content_hash(path) != digest:
                return False
        except OSError:
            return False
    return True


def serve(variant, call, roots):
    """Writes a stored result as this build's moc would have."""
    write_atomically(call.output, roots.show(variant["cpp"]).encode("utf-8", "surrogateescape"))
    write_atomically(call.output + ".d", roots.show(variant["dep"]).encode("utf-8", "surrogateescape"))
    sys.stdout.buffer.write(roots.show(variant["stdout"]).encode("utf-8", "surrogateescape"))
    sys.stderr.buffer.write(roots.show(variant["stderr"]).encode("utf-8", "surrogateescape"))
    sys.stdout.flush()
    sys.stderr.flush()


def lookup(entry, call, roots, entry_path):
    """Serves the first variant whose recorded files are all unchanged."""
    skip = set(call.includes) | {call.input}
    try:
        for variant in entry["variants"]:
            if matches(variant, roots, skip):
                serve(variant, call, roots)
                break
        else:
            return False
    except (KeyError, TypeError, ValueError, OSError):
        # An entry of another form: a miss, which stores a sound one.
        return False
    try:
        os.utime(entry_path)
    except OSError:
        pass
    return True


def max_size():
    text = os.environ.get("ZEL_MOC_CACHE_MAX_SIZE", "256M").strip()
    scale = {"k": 1 << 10, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30}.get(text[-1:], 1)
    try:
        return int(text[:-1] if scale > 1 else text) * scale
    except ValueError:
        return 256 << 20


def limit_size(subdir, max_bytes):
    """Keeps one sub-folder under its share of the cache's size, oldest out
    first; also clears temporary files a stopped run left behind."""
    share = max_bytes // len(SUBDIRS)
    now = time.time()
    files = []
    total = 0
    with os.scandir(subdir) as it:
        for e in it:
            try:
                st = e.stat()
            except OSError:
                continue
            if ".tmp-" in e.name:
                if now - st.st_mtime > 3600:
                    try:
                        os.unlink(e.path)
                    except OSError:
                        pass
                continue
            files.append((st.st_mtime, st.st_size, e.path))
            total += st.st_size
    if total <= share:
        return
    files.sort()
    for _, size, path in files:
        if total <= share * 8 // 10:
            break
        try:
            os.unlink(path)
            total -= size
        except OSError:
            pass


def run_and_store(moc, call, roots, entry_path, entry):
    import subprocess

    started = time.time_ns()
    result = subprocess.run([moc] + call.args, capture_output=True)
    sys.stdout.buffer.write(result.stdout)
    sys.stderr.buffer.write(result.stderr)
    sys.stdout.flush()
    sys.stderr.flush()
    if result.returncode != 0:
        log("not stored: moc failed", call.input)
        return result.returncode
    try:
        why = store(call, roots, entry_path, entry, started, result)
    except (OSError, ValueError) as e:
        why = "error " + str(e)
    log("not stored: " + why if why else "stored", call.input)
    return 0


def store(call, roots, entry_path, entry, started, result):
    try:
        with open(call.output, "rb") as f:
            cpp = f.read().decode("utf-8", "surrogateescape")
        with open(call.output + ".d", "rb") as f:
            dep = f.read().decode("utf-8", "surrogateescape")
    except OSError:
        return "no output"
    if roots.named_in(cpp):
        return "the output names a root"
    deps = parse_deps(dep)
    if deps is None:
        return "unusual dependency file"
    out = result.stdout.decode("utf-8", "surrogateescape")
    err = result.stderr.decode("utf-8", "surrogateescape")
    hidden = [roots.hide(text) for text in (dep, out, err)]
    if any(roots.named_in(text) for text in hidden):
        return "a root in an unusual place"
    skip = set(call.includes) | {call.input}
    recorded = []
    for path in deps:
        if path in skip:
            continue
        try:
            st = os.stat(path)
            if st.st_mtime_ns >= started - TOO_NEW_NS:
                return "changed while moc ran: " + path
            recorded.append([roots.hide(path), content_hash(path)])
        except OSError:
            return "missing dependency " + path
    variant = {"deps": recorded, "cpp": cpp, "dep": hidden[0], "stdout": hidden[1],
               "stderr": hidden[2]}
    old = entry["variants"] if entry else []
    entry = {"format": FORMAT, "variants": [variant] + old[: VARIANTS - 1]}
    data = zlib.compress(marshal.dumps(entry), 1)
    write_atomically(entry_path, data)
    limit_size(os.path.dirname(entry_path), max_size())
    return None


def main(argv):
    if "--" not in argv:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    head, args = argv[: argv.index("--")], argv[argv.index("--") + 1:]
    opts = dict(zip(head[0::2], head[1::2]))
    moc, source_root, build_root = opts["--moc"], opts["--source-root"], opts["--build-root"]
    call = Call.parse(args)
    folder = cache_folder() if call else None
    if folder is None or not (Roots.plain(source_root) and Roots.plain(build_root)):
        plain_moc(moc, args)
    roots = Roots(source_root, build_root)
    try:
        key = make_key(moc, call, roots, source_root, build_root)
    except OSError:
        plain_moc(moc, args)
    subdir = os.path.join(folder, key[0])
    entry_path = os.path.join(subdir, key[1:])
    entry = read_entry(entry_path)
    if entry and lookup(entry, call, roots, entry_path):
        log("hit", call.input)
        return 0
    log("miss", call.input)
    try:
        os.makedirs(subdir, exist_ok=True)
    except OSError:
        plain_moc(moc, args)
    return run_and_store(moc, call, roots, entry_path, entry)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
