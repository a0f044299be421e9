// Writes the editor's key table into the README and the manual page, or
// checks that they still hold it.
//
//   build/tools/keytable markdown | man        prints the block
//   build/tools/keytable --write README.md dist/ostrel.6
//   build/tools/keytable --check README.md dist/ostrel.6
//
// Each file holds its block between two marker lines; a .md file gets the
// Markdown tables, any other file the manual page's section. --check exits
// 1 when a block differs from what the table gives (the test suite runs
// it), --write puts the table's block in place.
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/ui.h"

static const char *const MD_BEGIN =
    "<!-- key table: made by build/tools/keytable --write README.md dist/ostrel.6 -->\n";
static const char *const MD_END = "<!-- end of the key table -->\n";
static const char *const MAN_BEGIN =
    ".\\\" key table: made by build/tools/keytable --write README.md dist/ostrel.6\n";
static const char *const MAN_END = ".\\\" end of the key table\n";

// A table cell: a bar would end the cell.
static std::string MarkdownText(const char *text)
{
    std::string out;
    for (const char *p = text; *p; p++)
    {
        if (*p == '|')
        {
            out += '\\';
        }
        out += *p;
    }
    return out;
}

// Manual page text: a backslash and a minus need escapes, and a line must
// not begin with a control character.
static std::string ManText(const char *text)
{
    std::string out = (text[0] == '.' || text[0] == '\'') ? "\\&" : "";
    for (const char *p = text; *p; p++)
    {
        if (*p == '\\' || *p == '-')
        {
            out += '\\';
        }
        out += *p;
    }
    return out;
}

static std::string Markdown()
{
    std::string out;
    for (int group = 0; group < KEY_GROUPS; group++)
    {
        std::string rows;
        for (int i = 0; i < KEY_TABLE_COUNT; i++)
        {
            if (KEY_TABLE[i].Group == group)
            {
                rows += "| " + MarkdownText(KEY_TABLE[i].Keys) + " | " +
                        MarkdownText(KEY_TABLE[i].What) + " |\n";
            }
        }
        if (!rows.empty())
        {
            out += std::string(out.empty() ? "" : "\n") + "### " + KEY_GROUP_NAMES[group] +
                   "\n\n| Key or gesture | What it does |\n|---|---|\n" + rows;
        }
    }
    return out;
}

static std::string Man()
{
    std::string out = ".SH KEYS AND MOUSE\n";
    for (int group = 0; group < KEY_GROUPS; group++)
    {
        std::string items;
        for (int i = 0; i < KEY_TABLE_COUNT; i++)
        {
            if (KEY_TABLE[i].Group == group)
            {
                items += ".TP\n.B " + ManText(KEY_TABLE[i].Keys) + "\n" +
                         ManText(KEY_TABLE[i].What) + "\n";
            }
        }
        if (!items.empty())
        {
            out += std::string(".SS ") + KEY_GROUP_NAMES[group] + "\n" + items;
        }
    }
    return out;
}

static int ReadFile(const char *path, std::string *text)
{
    FILE *f = fopen(path, "rb");
    if (!f)
    {
        return 0;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    {
        text->append(buf, n);
    }
    fclose(f);
    return 1;
}

// Checks (write 0) or rewrites (write 1) the block of one file. Returns 1
// when the file holds the table's block (or now does).
static int Update(const char *path, int write)
{
    size_t len = strlen(path);
    int markdown = len > 3 && strcmp(path + len - 3, ".md") == 0;
    const char *begin = markdown ? MD_BEGIN : MAN_BEGIN;
    const char *end = markdown ? MD_END : MAN_END;
    std::string text;
    if (!ReadFile(path, &text))
    {
        fprintf(stderr, "keytable: cannot read %s\n", path);
        return 0;
    }
    size_t from = text.find(begin);
    size_t to = from == std::string::npos ? from : text.find(end, from);
    if (to == std::string::npos)
    {
        fprintf(stderr, "keytable: %s has no key table markers\n", path);
        return 0;
    }
    from += strlen(begin);
    std::string want = markdown ? Markdown() : Man();
    if (text.compare(from, to - from, want) == 0)
    {
        return 1;
    }
    if (!write)
    {
        fprintf(stderr,
                "keytable: the key table in %s differs from the editor's; "
                "run build/tools/keytable --write README.md dist/ostrel.6\n",
                path);
        return 0;
    }
    text.replace(from, to - from, want);
    FILE *f = fopen(path, "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0)
    {
        fprintf(stderr, "keytable: cannot write %s\n", path);
        return 0;
    }
    return 1;
}

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "markdown") == 0)
    {
        fputs(Markdown().c_str(), stdout);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "man") == 0)
    {
        fputs(Man().c_str(), stdout);
        return 0;
    }
    int write = argc >= 3 && strcmp(argv[1], "--write") == 0;
    if (argc < 3 || (!write && strcmp(argv[1], "--check") != 0))
    {
        fprintf(stderr, "usage: keytable markdown | man | --check FILE... | --write FILE...\n");
        return 2;
    }
    int ok = 1;
    for (int i = 2; i < argc; i++)
    {
        ok &= Update(argv[i], write);
    }
    return ok ? 0 : 1;
}
