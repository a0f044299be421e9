// --export-json and --import-json: the set as plain text for scripts.
//
// The document is one object: {"format": "ostrel-levels", "version": 1,
// "levels": [...]}, one object a written level. A cell is a string of six
// characters in the level file's own order: foreground type and sprite,
// background type and sprite, effector ("0".."9", or "-" for none) and
// message id ("0".."9", or a space for none). A code is one byte, so each
// of the four code characters is U+0001..U+00FF standing for that byte. A
// text is a string when its bytes are UTF-8; otherwise an array of its
// byte values, so no byte is lost. The manual page holds the schema.
#include <cerrno>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"

using nlohmann::json;

// ReadWholeFile starts with 64 KiB and doubles its buffer, so ten doublings land exactly on this
// limit. A file that fills the buffer at that size is refused, so the largest one read is a byte
// shorter.
constexpr size_t JSON_MAX = 64 * 1024 * 1024; // far above the largest set, 100 full levels
constexpr const char *FORMAT_NAME = "ostrel-levels";

/*==== Writing ====*/

// A text as the document holds it.
static json TextValue(const char *text)
{
    // JSON strings must be UTF-8, so the bytes decide the form. A lone byte 0xE9 is no UTF-8 and
    // is written as [233]; an empty text is written as an empty string.
    if (IsUtf8(text))
    {
        return std::string(text);
    }
    json bytes = json::array();
    for (const unsigned char *p = (const unsigned char *)text; *p; p++)
    {
        bytes.push_back((int)*p);
    }
    return bytes;
}

// Appends code point c (1..255) as UTF-8.
static void AppendCode(std::string *s, unsigned c)
{
    // Two bytes are enough for the whole range up to 255: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 |
    // 0x29 = 0xA9.
    if (c < 0x80)
    {
        s->push_back((char)c);
        return;
    }
    s->push_back((char)(0xc0 | (c >> 6)));
    s->push_back((char)(0x80 | (c & 0x3f)));
}

// The result has six characters but up to ten bytes, as each of the four codes from 0x80 up takes
// two. CodePoints undoes this on import, so the order here and in ReadCell must stay the same.
static std::string CellText(const LvlCell *c)
{
    std::string s;
    // The types are plain chars, which may be signed. Without the cast a byte such as 0xE9 could
    // widen to a huge unsigned value and AppendCode would write the wrong bytes.
    AppendCode(&s, (uint8_t)c->FgType);
    AppendCode(&s, c->FgSprite);
    AppendCode(&s, (uint8_t)c->BgType);
    AppendCode(&s, c->BgSprite);
    // A value outside 0 to 9 is written as the mark for none, so it comes back from an import as
    // -1.
    s.push_back(c->Effector >= 0 && c->Effector <= 9 ? (char)('0' + c->Effector) : '-');
    s.push_back(c->MsgId >= 0 && c->MsgId <= 9 ? (char)('0' + c->MsgId) : ' ');
    return s;
}

static std::string Dump(const json &value)
{
    // The indent of -1 keeps a value on one line, which WriteLevel's layout relies on. Characters
    // past ASCII stay as they are, and the replace handler puts U+FFFD for a malformed byte where
    // the default would throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// One level, laid out for reading: a key a line, a row of cells a line.
static void WriteLevel(std::string *out, int slot, const LvlRec *rec, int last)
{
    *out += "  {\n    \"slot\": " + std::to_string(slot);
    *out += ",\n    \"name\": " + Dump(TextValue(rec->Name));
    *out += ",\n    \"password\": " + Dump(TextValue(rec->Password));
    *out += ",\n    \"time\": " + std::to_string(rec->Deadline);
    *out += ",\n    \"background\": " + Dump(TextValue(rec->Background));
    *out += ",\n    \"messages\": [";
    for (int m = 0; m < MSG_COUNT; m++)
    {
        *out += (m ? ", " : "") + Dump(TextValue(rec->Msg[m]));
    }
    *out += "],\n    \"cells\": [\n";
    // Cells are stored column first but written row by row, so the document's cells[y][x] is
    // Cells[x][y] here and in ReadCells.
    for (int y = 0; y < BOARD_H; y++)
    {
        *out += "      [";
        for (int x = 0; x < BOARD_W; x++)
        {
            *out += (x ? "," : "") + Dump(CellText(&rec->Cells[x][y]));
        }
        *out += y < BOARD_H - 1 ? "],\n" : "]\n";
    }
    *out += last ? "    ]\n  }\n" : "    ]\n  },\n";
}

int RunExportJson(const char *program, const char *levelFile, const char *out)
{
    if (!OpenSet(levelFile))
    {
        // The import's error text serves the export too: ImportFail stores the message and
        // RefuseImport prints it and gives the exit status 2.
        ImportFail(levelFile, "cannot be read%s: %s", LoadCut ? " to its end" : "",
                   OpenFailureText(LoadError));
        return RefuseImport(program);
    }
    std::string text = "{\n\"format\": \"" + std::string(FORMAT_NAME) + "\",\n\"version\": 1,\n";
    text += "\"levels\": [\n";
    int last = LastWrittenLevel();
    for (int i = 0; i <= last; i++)
    {
        // WrittenLevel hands out one shared static record for every undefined slot, so each level
        // must be turned into text before the next call.
        WriteLevel(&text, i, WrittenLevel(i), i == last);
    }
    text += "]\n}\n";
    // The text is complete in memory before the output is touched. WriteOutFile sets the error
    // text itself when it fails, so RefuseImport has something to print.
    return WriteOutFile(out, text.data(), text.size(), 0) ? 0 : RefuseImport(program);
}

/*==== Reading ====*/

// Listens to a second, failed parse only to learn where the text broke.
struct WhereBroken : nlohmann::json_sax<json>
{
    // Every other callback returns true so that the parser goes on to the break; parse_error notes
    // the place and returns false to stop it.
    size_t Position = 0;
    bool null() override
    {
        return true;
    }
    bool boolean(bool) override
    {
        return true;
    }
    bool number_integer(number_integer_t) override
    {
        return true;
    }
    bool number_unsigned(number_unsigned_t) override
    {
        return true;
    }
    bool number_float(number_float_t, const string_t &) override
    {
        return true;
    }
    bool string(string_t &) override
    {
        return true;
    }
    bool binary(binary_t &) override
    {
        return true;
    }
    bool start_object(std::size_t) override
    {
        return true;
    }
    bool key(string_t &) override
    {
        return true;
    }
    bool end_object() override
    {
        return true;
    }
    bool start_array(std::size_t) override
    {
        return true;
    }
    bool end_array() override
    {
        return true;
    }
    bool parse_error(std::size_t position, const std::string &,
                     const nlohmann::detail::exception &) override
    {
        Position = position;
        return false;
    }
};

// The file line (from 1) of a byte position.
static int LineOf(const char *data, size_t size, size_t position)
{
    int line = 1;
    // The position counts the bytes read, the offending one included, so only line feeds before
    // that byte count. For "{", a line feed, a space and a stray x, the position is 4, bytes 0 to
    // 2 are searched and the line is 2. The test against size holds when the text ends too early
    // and the position lies past it.
    for (size_t k = 0; k + 1 < position && k < size; k++)
    {
        line += data[k] == '\n';
    }
    return line;
}

// A whole number of the document, a huge one held at a value past every
// limit. Returns 0 when value is no whole number.
static int WholeNumber(const json &value, long long *out)
{
    // This test must come first: the library counts unsigned numbers as integers too, and one past
    // the range of long long would turn negative in the branch below. A number with a fraction or
    // exponent is a float and fails both tests, even 3.0.
    if (value.is_number_unsigned())
    {
        unsigned long long n = value.get<unsigned long long>();
        *out = n > 1000000000ULL ? 1000000000LL : (long long)n;
        return 1;
    }
    if (value.is_number_integer())
    {
        long long n = value.get<long long>();
        *out = n < -1000000000LL ? -1000000000LL : n;
        return 1;
    }
    return 0;
}

// Stores a text of the document. Returns 0 with ImportError set.
static int ReadText(const json &value, LvlRec *rec, TextField field, int m, const char *where,
                    const char *key)
{
    if (value.is_string())
    {
        // The length travels with the pointer because a JSON string can hold an escaped zero
        // character; TakeText finds it by length and refuses it.
        const std::string &s = value.get_ref<const std::string &>();
        return TakeText(rec, field, m, s.data(), s.size(), where);
    }
    if (!value.is_array())
    {
        return ImportFail(where, "%s is neither a string nor an array of bytes", key);
    }
    char bytes[TEXT_MAX + 2];
    size_t len = 0;
    for (const json &b : value)
    {
        long long n = 0;
        if (!WholeNumber(b, &n) || n < 1 || n > 255)
        {
            return ImportFail(where, "%s: bytes are numbers from 1 to 255", key);
        }
        // Once the buffer is full, further values are still checked but no longer kept.
        if (len < sizeof bytes - 1)
        {
            bytes[len++] = (char)n;
        }
    }
    bytes[len] = '\0';
    // If values were dropped, len stopped at TEXT_MAX + 1, and the buffer's full size is passed as
    // the length instead. TakeText compares lengths before it reads bytes, so it is told of a
    // longer text than the one kept.
    return TakeText(rec, field, m, bytes, value.size() > len ? sizeof bytes : len, where);
}

// Decodes a cell string into its code points. Returns how many, at most most.
static int CodePoints(const std::string &s, unsigned *codes, int most)
{
    int n = 0;
    // The parser has already refused malformed UTF-8, so the first byte alone tells the length.
    // For 0xC3 0xA9 the length is 2, the mask 0x1F leaves 3, and 3 << 6 | 0x29 gives 0xE9.
    // Counting goes on past most, so a caller can tell seven characters from six.
    for (size_t k = 0; k < s.size(); n++)
    {
        unsigned char c = (unsigned char)s[k];
        int len = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        unsigned code = len == 1 ? c : c & (0x3f >> (len - 1));
        for (int j = 1; j < len && k + j < s.size(); j++)
        {
            code = code << 6 | ((unsigned char)s[k + j] & 0x3f);
        }
        if (n < most)
        {
            codes[n] = code;
        }
        k += (size_t)len;
    }
    return n;
}

static int ReadCell(const json &value, LvlCell *cell, int x, int y, const char *where)
{
    unsigned codes[6];
    // The codes are filled completely only when the count is exactly six, so nothing below may
    // read them before this test.
    if (!value.is_string() || CodePoints(value.get_ref<const std::string &>(), codes, 6) != 6)
    {
        return ImportFail(where, "cell (%d, %d) is not a string of six characters", x, y);
    }
    for (int k = 0; k < 4; k++)
    {
        // Refusing codes from 256 up, such as U+20AC, keeps the narrowing casts below from losing
        // bits. Zero and the line feed are refused as well.
        if (!CellCodeFits((int)codes[k]))
        {
            return ImportFail(where, "cell (%d, %d): code U+%04X cannot stand in a level file", x,
                              y, codes[k]);
        }
    }
    int effector = codes[4] == '-' ? -1 : chartoint((int)codes[4]);
    int message = codes[5] == ' ' ? -1 : chartoint((int)codes[5]);
    // A negative number is accepted only where the mark for none really stood; from another
    // character it means a bad digit.
    if ((effector < 0 && codes[4] != '-') || (message < 0 && codes[5] != ' '))
    {
        return ImportFail(where,
                          "cell (%d, %d): the effector is a digit or \"-\", the message id a "
                          "digit or a space",
                          x, y);
    }
    // The cell is touched only after all six characters have passed. Blanking it first gives
    // whatever the string does not carry a defined value.
    BlankCell(cell);
    cell->FgType = (char)codes[0];
    cell->FgSprite = (uint8_t)codes[1];
    cell->BgType = (char)codes[2];
    cell->BgSprite = (uint8_t)codes[3];
    cell->Effector = (int8_t)effector;
    cell->MsgId = (int8_t)message;
    return 1;
}

static int ReadCells(const json &rows, LvlRec *rec, const char *where)
{
    // The sizes must match exactly before indexing, because the library does not check an index
    // into a constant array.
    if (!rows.is_array() || rows.size() != BOARD_H)
    {
        return ImportFail(where, "cells are not %d rows", BOARD_H);
    }
    for (int y = 0; y < BOARD_H; y++)
    {
        const json &row = rows[(size_t)y];
        if (!row.is_array() || row.size() != BOARD_W)
        {
            return ImportFail(where, "row %d of the cells is not %d cells", y, BOARD_W);
        }
        for (int x = 0; x < BOARD_W; x++)
        {
            if (!ReadCell(row[(size_t)x], &rec->Cells[x][y], x, y, where))
            {
                return 0;
            }
        }
    }
    return 1;
}

static int ReadMessages(const json &list, LvlRec *rec, const char *where)
{
    // Fewer texts than MSG_COUNT are accepted; the remaining messages keep what ImportLevel's
    // reset gave them.
    if (!list.is_array() || list.size() > MSG_COUNT)
    {
        return ImportFail(where, "messages are not an array of at most %d texts", MSG_COUNT);
    }
    for (int m = 0; m < (int)list.size(); m++)
    {
        if (!ReadText(list[(size_t)m], rec, FIELD_MESSAGE, m, where, "a message"))
        {
            return 0;
        }
    }
    return 1;
}

// The keys a level object may hold; "slot" and "cells" it must.
static const char *const LEVEL_KEYS[] = {"slot",       "name",     "password", "time",
                                         "background", "messages", "cells"};

static int ReadLevelKeys(const json &level, LvlRec *rec, const char *where)
{
    // Unknown keys are refused before anything is stored, so a misspelt optional key is reported
    // and not silently skipped.
    for (const auto &item : level.items())
    {
        int known = 0;
        for (const char *key : LEVEL_KEYS)
        {
            known |= item.key() == key;
        }
        if (!known)
        {
            return ImportFail(where, "unknown key \"%s\"", item.key().c_str());
        }
    }
    long long seconds = 0;
    // Each optional key is looked up only after contains, since indexing a constant object by a
    // missing key is undefined. A missing key leaves the value from ImportLevel's reset.
    if (level.contains("time") && !WholeNumber(level["time"], &seconds))
    {
        return ImportFail(where, "time is not a whole number");
    }
    if (level.contains("time") && !TakeTime(rec, seconds, where))
    {
        return 0;
    }
    struct
    {
        const char *Key;
        TextField Field;
    } texts[] = {
        {"name", FIELD_NAME}, {"password", FIELD_PASSWORD}, {"background", FIELD_BACKGROUND}};
    for (const auto &t : texts)
    {
        if (level.contains(t.Key) && !ReadText(level[t.Key], rec, t.Field, 0, where, t.Key))
        {
            return 0;
        }
    }
    if (level.contains("messages") && !ReadMessages(level["messages"], rec, where))
    {
        return 0;
    }
    if (!level.contains("cells"))
    {
        return ImportFail(where, "no cells");
    }
    return ReadCells(level["cells"], rec, where);
}

// One level object into its slot.
static int ReadLevelObject(const json &level, int index, const char *file)
{
    char where[CLI_PATH_SIZE + 32];
    // Until the slot is known, messages name the level by its place in the array, counted from 0.
    // Later ones name the slot, as in "set.json: slot 7: no cells".
    FormatText(where, sizeof where, "%s: level %d", file, index);
    if (!level.is_object())
    {
        return ImportFail(where, "not an object");
    }
    long long slot = 0;
    if (!level.contains("slot") || !WholeNumber(level["slot"], &slot))
    {
        return ImportFail(where, "no slot number");
    }
    // The range check must precede the use of slot as an index. A huge number arrives here as
    // 1000000000 and is refused like any other.
    if (slot < 0 || slot >= LEVEL_COUNT)
    {
        return ImportFail(where, "slot %lld outside 0-%d", slot, LEVEL_COUNT - 1);
    }
    // This works because BeginImport marked every slot undefined and ImportLevel marks a slot
    // defined as soon as its object is begun.
    if (Lvl[slot].Defined)
    {
        return ImportFail(where, "slot %lld is given twice", slot);
    }
    FormatText(where, sizeof where, "%s: slot %lld", file, slot);
    return ReadLevelKeys(level, ImportLevel((int)slot), where);
}

int ReadJsonSet(const char *data, size_t size, const char *file)
{
    // With exceptions off, a broken text gives a discarded value without a position, which is why
    // the text is parsed again below.
    json doc = json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded())
    {
        WhereBroken where;
        json::sax_parse(data, data + size, &where);
        return ImportFail(file, "not JSON: broken at line %d", LineOf(data, size, where.Position));
    }
    if (!doc.is_object() || !doc.contains("levels") || !doc["levels"].is_array())
    {
        return ImportFail(file, "not an object with a \"levels\" array");
    }
    if (doc.contains("version") && doc["version"] != 1)
    {
        return ImportFail(file, "version %s is not 1", Dump(doc["version"]).c_str());
    }
    if (doc.contains("format") && doc["format"] != FORMAT_NAME)
    {
        return ImportFail(file, "format is not \"%s\"", FORMAT_NAME);
    }
    // The set in memory is replaced only from here on, after the outer checks. A level refused
    // later leaves it partly filled, so a caller must not save after a 0.
    BeginImport();
    int index = 0;
    for (const json &level : doc["levels"])
    {
        if (!ReadLevelObject(level, index++, file))
        {
            return 0;
        }
    }
    return 1;
}

int RunImportJson(const char *program, const char *in, const char *out)
{
    const char *file = strcmp(in, "-") == 0 ? "standard input" : in;
    size_t size = 0;
    char *data = ReadWholeFile(in, JSON_MAX, &size);
    if (!data)
    {
        return RefuseImport(program);
    }
    int ok = ReadJsonSet(data, size, file);
    // The buffer can go on either outcome: the levels and the error text hold their own copies.
    // Only a complete set goes on to FinishImport, which saves it.
    free(data);
    return ok ? FinishImport(program, out) : RefuseImport(program);
}
