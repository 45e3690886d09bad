#!/usr/bin/env python3
"""Fails when an import slot of a PE image could never be bound.

Every slot of the import table must name a function (by name or ordinal). Every slot of the delay-import
table must name a function and, in the file, hold the address of its own loading stub: the code that binds
the function on its first call. A stub the linker dropped leaves the slot 0 (or pointing elsewhere), and
the first call through it jumps to nowhere, on 32-bit and 64-bit Windows alike.

    scripts/check-import-slots.py IMAGE [IMAGE ...]
"""
import struct
import sys


class Image:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("not an MZ file")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", d, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from("<H", d, opt)[0]
        if magic == 0x10B:
            self.pe64 = False
            self.image_base = struct.unpack_from("<I", d, opt + 28)[0]
            directories = opt + 96
        elif magic == 0x20B:
            self.pe64 = True
            self.image_base = struct.unpack_from("<Q", d, opt + 24)[0]
            directories = opt + 112
        else:
            raise ValueError("unknown optional header 0x%x" % magic)
        count = struct.unpack_from("<I", d, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", d, directories + 8 * i) for i in range(count)]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", d, table + 40 * i)
            flags = struct.unpack_from("<I", d, table + 40 * i + 36)[0]
            self.sections.append((name.rstrip(b"\0").decode(errors="replace"), va, max(vsize, rawsize), rawptr,
                                  rawsize, flags))

    @property
    def word(self):
        return 8 if self.pe64 else 4

    def section_of(self, rva):
        for s in self.sections:
            if s[1] <= rva < s[1] + s[2]:
                return s
        return None

    def offset(self, rva):
        s = self.section_of(rva)
        if s is None or rva - s[1] >= s[4]:
            raise ValueError("RVA 0x%x is not in the file" % rva)
        return s[3] + rva - s[1]

    def pointer(self, rva):
        return struct.unpack_from("<Q" if self.pe64 else "<I", self.data, self.offset(rva))[0]

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode(errors="replace")

    def executable(self, rva):
        s = self.section_of(rva)
        return s is not None and bool(s[5] & 0x20000000)

    def entry_name(self, entry):
        """The function an INT/ILT entry names, or None when it names nothing readable."""
        ordinal_flag = 1 << (63 if self.pe64 else 31)
        if entry & ordinal_flag:
            return "#%d" % (entry & 0xFFFF)
        try:
            name = self.cstring((entry & 0x7FFFFFFF) + 2)
        except ValueError:
            return None
        return name or None


def check_imports(image, errors):
    rva, size = image.directories[1] if len(image.directories) > 1 else (0, 0)
    if not rva:
        return 0
    slots = 0
    descriptor = rva
    while True:
        ilt, _, _, name_rva, iat = struct.unpack_from("<IIIII", image.data, image.offset(descriptor))
        if not name_rva and not iat:
            break
        dll = image.cstring(name_rva)
        names = ilt or iat
        i = 0
        while True:
            entry = image.pointer(names + i * image.word)
            if entry == 0:
                break
            slots += 1
            if image.entry_name(entry) is None:
                errors.append("%s: import slot %d of %s names no function" % (image.path, i, dll))
            if ilt and image.pointer(iat + i * image.word) == 0:
                errors.append("%s: import slot %d of %s is empty" % (image.path, i, dll))
            i += 1
        descriptor += 20
    return slots


def stub_loads_slot(image, stub_rva, slot_rva):
    """dlltool's loading stub hands its own slot's address to the binder: `mov eax, slot` on i386,
    `lea rax, [rip + slot]` on x86-64."""
    try:
        code = image.data[image.offset(stub_rva):image.offset(stub_rva) + 7]
    except ValueError:
        return False
    if not image.pe64:
        return len(code) >= 5 and code[0] == 0xB8 and struct.unpack_from("<I", code, 1)[0] == \
            image.image_base + slot_rva
    return len(code) == 7 and code[:3] == b"\x48\x8d\x05" and \
        stub_rva + 7 + struct.unpack_from("<i", code, 3)[0] == slot_rva


def delay_descriptors(image):
    """The delay-import descriptors' RVAs. GNU ld leaves the delay-import directory empty, so where it is
    empty the sections are searched for records of the descriptor's shape: RVA form, a name ending in
    ".dll", module handle, IAT and name table inside the image, the bound and unload tables and the time
    stamp unused."""
    rva, _ = image.directories[13] if len(image.directories) > 13 else (0, 0)
    if rva:
        found = []
        while any(struct.unpack_from("<8I", image.data, image.offset(rva))):
            found.append(rva)
            rva += 32
        return found
    found = []
    for name, va, _, rawptr, rawsize, _ in image.sections:
        for at in range(0, rawsize - 31, 4):
            attributes, dll, hmod, iat, int_, bound, unload, stamp = struct.unpack_from("<8I", image.data,
                                                                                      rawptr + at)
            if attributes != 1 or bound or unload or stamp or 0 in (dll, hmod, iat, int_):
                continue
            try:
                if not image.cstring(dll).lower().endswith(".dll"):
                    continue
                image.offset(iat), image.offset(int_), image.offset(hmod)
            except ValueError:
                continue
            found.append(va + at)
    return found


def check_delay_imports(image, errors):
    slots = 0
    for descriptor in delay_descriptors(image):
        attributes, name, _, iat, int_, _, _, _ = struct.unpack_from("<8I", image.data, image.offset(descriptor))
        # Old-style descriptors hold addresses instead of RVAs.
        base = 0 if attributes & 1 else image.image_base
        dll = image.cstring(name - base)
        i = 0
        while True:
            entry = image.pointer(int_ - base + i * image.word)
            if entry == 0:
                break
            slots += 1
            function = image.entry_name(entry) or "slot %d" % i
            if image.entry_name(entry) is None:
                errors.append("%s: delay-import slot %d of %s names no function" % (image.path, i, dll))
            slot_rva = iat - base + i * image.word
            target = image.pointer(slot_rva)
            if target == 0:
                errors.append("%s: delay-import slot of %s!%s is empty: its loading stub was dropped" %
                              (image.path, dll, function))
            elif not (image.executable(target - image.image_base) and
                      stub_loads_slot(image, target - image.image_base, slot_rva)):
                errors.append("%s: delay-import slot of %s!%s does not lead to its loading stub (0x%x)" %
                              (image.path, dll, function, target))
            i += 1
    return slots


def main(paths):
    errors = []
    for path in paths:
        try:
            image = Image(path)
            imports = check_imports(image, errors)
            delayed = check_delay_imports(image, errors)
        except (ValueError, struct.error, OSError) as error:
            errors.append("%s: unreadable import tables: %s" % (path, error))
            continue
        print("import slots: %s: %d imported, %d delay-imported" % (path, imports, delayed))
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
