#!/usr/bin/env python3
"""Turns the option table (options.opt) into C++ at build time.

Usage: gen_options.py TABLE OUTDIR

Writes OUTDIR/options-index.inc (counts, index constants, enum accessors),
OUTDIR/options-fields.inc (the members of the option record) and
OUTDIR/options-table.inc (the rows, the value lists and their descriptors).
The rows are sorted by the bytes of their text here, and every derived field
(text length, prefix links, cancellation cycles, alias and enum indices) is
computed here, so the data file stays a plain list.  Any broken invariant
stops the build with a message naming the row.
"""

import os
import re
import sys

CLASS_BITS = {
    'params': 0x10000,
    'warning': 0x20000,
    'optimization': 0x40000,
    'driver': 0x80000,
    'target': 0x100000,
    'common': 0x200000,
    'undocumented': 0x1000000,
    'bit25': 0x2000000,
}
TAKES_JOINED = 0x400000
TAKES_SEPARATE = 0x800000

ATTR_BITS = {
    'disabled': 1 << 0,
    'alias-if-separate': 1 << 3,
    'alias-negates': 1 << 4,
    'no-driver-arg': 1 << 5,
    'driver-rejects': 1 << 6,
    'reject-negative': 1 << 7,
    'missing-ok': 1 << 8,
    'uinteger': 1 << 9,
    'wide': 1 << 10,
    'tolower': 1 << 11,
    'marker': 1 << 12,
}
EXTRA_SEPARATE_SHIFT = 1

FORMS = {
    'none': (False, False, False),
    'joined': (True, False, False),
    'joined-or-empty': (True, False, True),
    'separate': (False, True, False),
    'joined-or-separate': (True, True, False),
}

VAR_KINDS = {
    'flag': ('var_flag', 'int'),
    'equal': ('var_equal', 'int'),
    'bit-clear': ('var_bit_clear', 'int'),
    'bit-set': ('var_bit_set', 'int'),
    'string': ('var_string', 'string'),
    'enum': ('var_enum', 'int'),
    'defer': ('var_defer', 'defer'),
}

KEYS = {'lang', 'alias', 'alias-arg', 'neg-alias-arg', 'cycle', 'var', 'enum', 'missing', 'warn', 'help',
        'extra-separate'}

# How characters other than letters and digits appear in index constants.
NAME_CHARS = {'-': '_', '=': '_eq', '+': '_plus', ',': '_comma', '#': '_hash', ':': '_colon', '.': '_dot',
              '_': '_us'}

IDENT = re.compile(r'[A-Za-z_][A-Za-z0-9_]*\Z')


class TableError(Exception):
    pass


def fail(where, message):
    raise TableError('%s: %s' % (where, message))


def tokenize(line, where):
    """Splits a line into words; a double-quoted part may hold blanks."""
    tokens = []
    i = 0
    n = len(line)
    while i < n:
        if line[i] in ' \t':
            i += 1
            continue
        word = []
        quoted = False
        while i < n and line[i] not in ' \t':
            if line[i] == '"':
                quoted = True
                i += 1
                while True:
                    if i >= n:
                        fail(where, 'unterminated quoted text')
                    c = line[i]
                    if c == '\\':
                        if i + 1 >= n or line[i + 1] not in '"\\':
                            fail(where, 'bad escape in quoted text')
                        word.append(line[i + 1])
                        i += 2
                    elif c == '"':
                        i += 1
                        break
                    else:
                        word.append(c)
                        i += 1
            else:
                word.append(line[i])
                i += 1
        tokens.append((''.join(word), quoted))
    return tokens


class Row:
    def __init__(self, text, where):
        self.text = text
        self.where = where
        self.joined = False
        self.separate = False
        self.missing_ok = False
        self.words = set()
        self.keys = {}
        self.index = None


class Enum:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.heading = None
        self.unknown = None
        self.values = []  # (text, value, driver_only)
        self.index = None


def parse(path):
    languages = None
    rows = []
    enums = []
    current_enum = None
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            where = '%s:%d' % (os.path.basename(path), number)
            line = raw.rstrip('\n')
            stripped = line.strip()
            if not stripped or stripped.startswith('#'):
                continue
            tokens = tokenize(stripped, where)
            head = tokens[0][0]
            if head == 'languages':
                if languages is not None:
                    fail(where, 'languages given twice')
                languages = [t for t, _ in tokens[1:]]
                continue
            if head == 'enum':
                if len(tokens) < 2 or not IDENT.match(tokens[1][0]):
                    fail(where, 'enum needs a name')
                current_enum = Enum(tokens[1][0], where)
                for tok, _ in tokens[2:]:
                    key, eq, value = tok.partition('=')
                    if not eq or key not in ('heading', 'unknown'):
                        fail(where, 'unknown enum setting %r' % tok)
                    setattr(current_enum, key, value)
                enums.append(current_enum)
                continue
            if head == 'value':
                if current_enum is None:
                    fail(where, 'value outside an enum')
                if len(tokens) not in (3, 4) or not tokens[1][1]:
                    fail(where, 'value needs a quoted text and a number')
                try:
                    number_value = int(tokens[2][0], 0)
                except ValueError:
                    fail(where, 'bad enum value %r' % tokens[2][0])
                driver_only = False
                if len(tokens) == 4:
                    if tokens[3][0] != 'driver-only':
                        fail(where, 'unknown value flag %r' % tokens[3][0])
                    driver_only = True
                current_enum.values.append((tokens[1][0], number_value, driver_only))
                continue
            if not head.startswith('-'):
                fail(where, 'a row starts with its option text, not %r' % head)
            current_enum = None
            if len(tokens) < 2 or tokens[1][0] not in FORMS:
                fail(where, 'row %s needs an argument form' % head)
            row = Row(head, where)
            row.joined, row.separate, row.missing_ok = FORMS[tokens[1][0]]
            for tok, _ in tokens[2:]:
                key, eq, value = tok.partition('=')
                if eq:
                    if key not in KEYS:
                        fail(where, 'unknown setting %r' % key)
                    if key in row.keys:
                        fail(where, 'setting %r given twice' % key)
                    row.keys[key] = value
                elif tok in CLASS_BITS or tok in ATTR_BITS:
                    row.words.add(tok)
                else:
                    fail(where, 'unknown word %r' % tok)
            rows.append(row)
    if languages is None:
        fail(path, 'no languages line')
    return languages, rows, enums


def identifier(text):
    out = []
    after_word = False
    for c in text[1:]:
        if c.isascii() and c.isalnum():
            # A letter or digit right after a spelled-out character is set off from it.
            if after_word:
                out.append('_')
            out.append(c)
            after_word = False
        elif c in NAME_CHARS:
            out.append(NAME_CHARS[c])
            after_word = c != '-'
        else:
            raise TableError('no index name for the character %r in %s' % (c, text))
    return 'OPT_' + ''.join(out)


def c_string(text):
    if text is None:
        return 'nullptr'
    out = ['"']
    for c in text:
        if c == '"' or c == '\\':
            out.append('\\' + c)
        elif c == '\n':
            out.append('\\n')
        elif c == '\t':
            out.append('\\t')
        elif ' ' <= c <= '~':
            out.append(c)
        else:
            out.append('\\%03o' % ord(c))
    out.append('"')
    return ''.join(out)


def negatable(row):
    """Whether a "no-" spelling can reach this row."""
    return row.text[:2] in ('-W', '-f', '-m') and 'reject-negative' not in row.words


def build(languages, rows, enums):
    if len(languages) > 12:
        fail('languages', 'at most 12 languages fit the class bits')
    if len(set(languages)) != len(languages):
        fail('languages', 'a language is named twice')
    lang_bit = {name: 1 << i for i, name in enumerate(languages)}

    rows.sort(key=lambda r: r.text.encode('utf-8'))
    count = len(rows)
    if count >= 0xFFFF - 4:
        fail('table', 'too many rows for 16-bit indices')
    by_text = {}
    for i, row in enumerate(rows):
        if row.text in by_text:
            fail(row.where, 'duplicate row %s (also %s)' % (row.text, by_text[row.text].where))
        row.index = i
        by_text[row.text] = row
    for a, b in zip(rows, rows[1:]):
        if not a.text.encode('utf-8') < b.text.encode('utf-8'):
            fail(b.where, 'rows out of order')

    enum_by_name = {}
    for i, e in enumerate(enums):
        if e.name in enum_by_name:
            fail(e.where, 'enum %s defined twice' % e.name)
        e.index = i
        enum_by_name[e.name] = e
        if not e.values:
            fail(e.where, 'enum %s has no values' % e.name)
        texts = [t.encode('utf-8') for t, _, _ in e.values]
        for a, b in zip(texts, texts[1:]):
            if not a < b:
                fail(e.where, 'values of %s are not in byte order (%s, %s)' % (e.name, a.decode(), b.decode()))
    used_enums = set()

    names = {}
    for row in rows:
        name = identifier(row.text)
        if name in names:
            fail(row.where, 'index name %s collides with %s' % (name, names[name]))
        names[name] = row.text
        row.ident = name

    fields = {}  # name -> (type, first row)
    for row in rows:
        w = row.where
        k = row.keys
        t = row.text
        if len(t) - 1 > 255:
            fail(w, 'option text too long')
        if len(t) < 2:
            fail(w, 'option text needs a name after the dash')

        # Class and language bits.
        flags = 0
        for word in row.words:
            flags |= CLASS_BITS.get(word, 0)
        if 'lang' in k:
            for lang in k['lang'].split(','):
                if lang not in lang_bit:
                    fail(w, 'unknown language %r' % lang)
                flags |= lang_bit[lang]
        if row.joined:
            flags |= TAKES_JOINED
        if row.separate:
            flags |= TAKES_SEPARATE
        row.class_flags = flags

        attrs = 0
        for word in row.words:
            attrs |= ATTR_BITS.get(word, 0)
        if row.missing_ok:
            attrs |= ATTR_BITS['missing-ok']
        extra = 0
        if 'extra-separate' in k:
            try:
                extra = int(k['extra-separate'])
            except ValueError:
                fail(w, 'extra-separate needs a number')
            if not 1 <= extra <= 3 or not row.separate:
                fail(w, 'extra-separate is 1 to 3 and needs a separate argument')
        attrs |= extra << EXTRA_SEPARATE_SHIFT
        row.extra_separate = extra
        row.attributes = attrs

        takes_arg = row.joined or row.separate
        if 'alias-if-separate' in row.words and not row.separate:
            fail(w, 'alias-if-separate needs a separate argument')
        if 'alias-if-separate' in row.words and 'alias' not in k:
            fail(w, 'alias-if-separate needs an alias')
        if 'no-driver-arg' in row.words and not row.separate:
            fail(w, 'no-driver-arg needs a separate argument')
        if 'tolower' in row.words and not takes_arg:
            fail(w, 'tolower needs an argument')
        if 'missing' in k and not takes_arg:
            fail(w, 'a missing-argument message needs an argument')

        # Aliases.
        row.alias_index = count
        if 'alias' in k:
            target = k['alias']
            if target == 'ignored':
                row.alias_index = count + 2
                if 'alias-arg' in k or 'neg-alias-arg' in k:
                    fail(w, 'an ignored row has no alias arguments')
            else:
                if target not in by_text:
                    fail(w, 'alias target %s is no row' % target)
                if target == t:
                    fail(w, 'a row cannot be its own alias')
                row.alias_index = by_text[target].index
            if 'var' in k:
                fail(w, 'alias rows set no field of their own')
        else:
            for key in ('alias-arg', 'neg-alias-arg'):
                if key in k:
                    fail(w, '%s needs alias' % key)
            if 'alias-negates' in row.words:
                fail(w, 'alias-negates needs alias')
        if 'neg-alias-arg' in k:
            if 'alias-arg' not in k:
                fail(w, 'neg-alias-arg needs alias-arg')
            if 'alias-negates' in row.words:
                fail(w, 'neg-alias-arg and alias-negates exclude each other')
        if ('alias-arg' in k) and takes_arg:
            fail(w, 'a row that hands its target an argument takes none itself')
        if 'alias-arg' in k and 'neg-alias-arg' not in k and negatable(row):
            fail(w, 'a "no-" form would reach the alias argument; give neg-alias-arg or reject-negative')

        # Fields.
        row.var_kind = 'var_flag'
        row.var_value = 0
        row.field = None
        if 'var' in k:
            parts = k['var'].split(':')
            if len(parts) not in (2, 3) or parts[0] not in VAR_KINDS or not IDENT.match(parts[1]):
                fail(w, 'var is KIND:FIELD[:VALUE]')
            kind, ftype = VAR_KINDS[parts[0]]
            row.var_kind = kind
            row.field = parts[1]
            needs_value = parts[0] in ('equal', 'bit-set', 'bit-clear')
            if needs_value != (len(parts) == 3):
                fail(w, 'var of kind %s %s a value' % (parts[0], 'needs' if needs_value else 'takes no'))
            if needs_value:
                try:
                    row.var_value = int(parts[2], 0)
                except ValueError:
                    fail(w, 'bad var value %r' % parts[2])
            if kind in ('var_string', 'var_enum', 'var_defer') and not takes_arg:
                fail(w, 'a %s row needs an argument' % parts[0])
            if kind == 'var_enum':
                if not row.joined:
                    fail(w, 'an enum row takes a joined argument')
                if negatable(row):
                    fail(w, 'an enum row must reject the "no-" form')
            if 'wide' in row.words and kind not in ('var_flag', 'var_equal'):
                fail(w, 'only flag and equal fields can be wide')
            if 'wide' in row.words:
                # Handling stores and reads a wide field as 64 bits.
                ftype = 'wide'
            if row.field in fields and fields[row.field][0] != ftype:
                fail(w, 'field %s used as %s and %s' % (row.field, fields[row.field][0], ftype))
            fields.setdefault(row.field, (ftype, row.text))
        elif 'wide' in row.words:
            fail(w, 'wide needs a field')
        row.enum_index = 0
        if 'enum' in k:
            if row.var_kind != 'var_enum':
                fail(w, 'enum= needs var=enum')
            if k['enum'] not in enum_by_name:
                fail(w, 'unknown enum %s' % k['enum'])
            row.enum_index = enum_by_name[k['enum']].index
            used_enums.add(k['enum'])
        elif row.var_kind == 'var_enum':
            fail(w, 'var=enum needs enum=')

    # Checks that look at the alias target.
    for row in rows:
        if row.alias_index >= count:
            continue
        target = rows[row.alias_index]
        w = row.where
        if target.alias_index != count and 'alias-if-separate' not in target.words:
            fail(w, 'alias target %s is itself an alias' % target.text)
        if negatable(row) and 'neg-alias-arg' not in row.keys and 'alias-negates' not in row.words \
                and 'reject-negative' in target.words:
            fail(w, 'the "no-" form would reach %s, which rejects it' % target.text)
        if 'alias-negates' in row.words and 'reject-negative' in target.words:
            fail(w, 'alias-negates needs a target that accepts the "no-" form')
        if (row.separate and target.separate and row.extra_separate != target.extra_separate) or \
                (row.extra_separate and not target.separate):
            fail(w, 'alias and target %s differ in separate arguments' % target.text)
        row_arg = row.joined or row.separate or 'alias-arg' in row.keys
        target_arg = target.joined or target.separate
        if target_arg and not row_arg and not target.missing_ok:
            fail(w, 'target %s needs an argument this row cannot give' % target.text)
        if row_arg and not target_arg:
            fail(w, 'target %s takes no argument' % target.text)

    for e in enums:
        if e.name not in used_enums:
            fail(e.where, 'enum %s is used by no row' % e.name)

    # Prefix links: the nearest earlier joined row whose text begins this one.
    for i, row in enumerate(rows):
        row.prefix_link = count
        j = i - 1
        while j >= 0 and rows[j].text[:2] == row.text[:2]:
            if rows[j].joined and row.text.startswith(rows[j].text):
                row.prefix_link = j
                break
            j -= 1

    # Cancellation cycles.
    for row in rows:
        if 'cycle' in row.keys:
            partner = row.keys['cycle']
            if partner not in by_text:
                fail(row.where, 'cycle partner %s is no row' % partner)
            row.negation_next = by_text[partner].index
        elif 'reject-negative' in row.words or row.text[:2] not in ('-W', '-f', '-m'):
            row.negation_next = -1
        else:
            row.negation_next = row.index
    for row in rows:
        if row.negation_next < 0 or row.joined:
            continue
        seen = set()
        i = row.negation_next
        while i != row.index:
            if i < 0 or i in seen:
                fail(row.where, 'the cancellation cycle of %s does not come back to it' % row.text)
            seen.add(i)
            i = rows[i].negation_next

    return count, fields


def emit(outdir, languages, rows, enums, count, fields):
    header = '// Generated by options/gen_options.py from options/options.opt; do not edit.\n'

    index = [header,
             '// Included by options/options.h at namespace scope.\n\n',
             'inline constexpr unsigned cl_options_count = %d;\n' % count,
             'inline constexpr unsigned cl_lang_count = %d;\n' % len(languages),
             'inline constexpr unsigned cl_enums_count = %d;\n\n' % len(enums),
             '// The row index of each option, named after its text.\n',
             'enum opt_code : unsigned {\n']
    for row in rows:
        index.append('  %s = %d,  // %s\n' % (row.ident, row.index, row.text))
    index.append('};\n\n')
    index.append('// Stores or reads the field of an option of each value list.\n')
    for e in enums:
        index.append('void cl_enum_%s_set(void* var, int value);\n' % e.name)
        index.append('int cl_enum_%s_get(const void* var);\n' % e.name)

    field_lines = [header, '// Included by options/options.h inside the option-record fields.\n\n']
    ctype = {'int': 'int %s = 0;', 'wide': 'std::int64_t %s = 0;', 'string': 'const char* %s = nullptr;',
             'defer': 'std::vector<cl_deferred_option>* %s = nullptr;'}
    for name in sorted(fields):
        ftype, first = fields[name]
        field_lines.append('%-60s // %s\n' % (ctype[ftype] % name, first))

    table = [header, '// Included by options/options.cpp, which defines VORN_FIELD_OFFSET and VORN_NO_FIELD.\n\n']
    table.append('const char* const lang_names[] = {\n')
    for lang in languages:
        table.append('  %s,\n' % c_string(lang))
    table.append('};\n\n')
    for e in enums:
        table.append('const cl_enum_arg cl_enum_%s_data[] = {\n' % e.name)
        for text, value, driver_only in e.values:
            table.append('  {%s, %d, %s},\n' % (c_string(text), value, 'enum_driver_only' if driver_only else '0'))
        table.append('  {nullptr, 0, 0},\n};\n\n')
    for e in enums:
        table.append('void cl_enum_%s_set(void* var, int value) { *static_cast<int*>(var) = value; }\n' % e.name)
        table.append('int cl_enum_%s_get(const void* var) { return *static_cast<const int*>(var); }\n' % e.name)
    table.append('\nconst cl_enum_desc cl_enums[] = {\n')
    for e in enums:
        table.append('  {%s, %s, cl_enum_%s_data, sizeof(int), cl_enum_%s_set, cl_enum_%s_get},\n'
                     % (c_string(e.heading), c_string(e.unknown), e.name, e.name, e.name))
    table.append('};\n\n')
    table.append('const cl_option cl_options[] = {\n')
    for row in rows:
        k = row.keys
        offset = 'VORN_FIELD_OFFSET(%s)' % row.field if row.field else 'VORN_NO_FIELD'
        table.append('  {%s, %s, %s, %s, %s, %s, %d, %d, %d, %d, 0x%08X, 0x%04X, %s, %d, %s, %d},\n' % (
            c_string(row.text), c_string(k.get('help')), c_string(k.get('missing')), c_string(k.get('warn')),
            c_string(k.get('alias-arg')), c_string(k.get('neg-alias-arg')), row.alias_index, row.prefix_link,
            len(row.text) - 1, row.negation_next, row.class_flags, row.attributes, offset, row.enum_index,
            row.var_kind, row.var_value))
    table.append('};\n')

    os.makedirs(outdir, exist_ok=True)
    for name, parts in (('options-index.inc', index), ('options-fields.inc', field_lines),
                        ('options-table.inc', table)):
        path = os.path.join(outdir, name)
        text = ''.join(parts)
        # Leave an unchanged file alone so that nothing recompiles needlessly.
        try:
            with open(path, encoding='utf-8') as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        with open(path + '.tmp', 'w', encoding='utf-8') as f:
            f.write(text)
        os.replace(path + '.tmp', path)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write('usage: gen_options.py TABLE OUTDIR\n')
        return 2
    try:
        languages, rows, enums = parse(argv[1])
        count, fields = build(languages, rows, enums)
        emit(argv[2], languages, rows, enums, count, fields)
    except TableError as e:
        sys.stderr.write('gen_options.py: error: %s\n' % e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
