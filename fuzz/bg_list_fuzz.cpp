// Fuzz target: the background list reader on any bytes at all.
//
// The first input byte gives the length of the level's current background
// name, taken from the bytes after it; the rest is the list file. The list
// must come out well formed whatever the file holds: slot 0 empty, every
// other slot a non-empty, terminated, trimmed name, and the selection on the
// last slot that equals the current name, or on slot 0 when none does.
#include "fuzz/fuzz.h"
#include "ui/ui.h"

static BgList List;
static char Current[BACKGROUND_SIZE];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t n = size ? data[0] : 0;
    if (n + 1 > size)
    {
        n = size ? size - 1 : 0;
    }
    CopyTextN(Current, sizeof Current, (const char *)data + (size ? 1 : 0), n);
    size_t skip = size ? n + 1 : 0;
    const char *path = WriteScratch("bgimages.txt", data + skip, size - skip);
    if (!path)
    {
        return 0;
    }
    memset(&List, 0x55, sizeof List); // no slot may be used unwritten
    if (ReadBgList(path, Current, &List) != 1)
    {
        FuzzFail("ReadBgList failed on a readable file");
    }
    if (List.Count < 1 || List.Count > BG_SLOTS || List.Sel < 0 || List.Sel >= List.Count)
    {
        FuzzFail("count or selection out of range");
    }
    if (List.Names[0][0] != '\0')
    {
        FuzzFail("slot 0 is not the empty name");
    }
    for (int i = 1; i < List.Count; i++)
    {
        const char *name = List.Names[i];
        const void *end = memchr(name, '\0', sizeof List.Names[i]);
        if (!end)
        {
            FuzzFail("a name runs past its slot");
        }
        size_t len = (size_t)((const char *)end - name);
        if (len == 0 || (signed char)name[len - 1] < 32)
        {
            FuzzFail("an empty or untrimmed name");
        }
        if (i > List.Sel && Current[0] && strcmp(name, Current) == 0)
        {
            FuzzFail("a later slot names the current background");
        }
    }
    if (List.Sel > 0 && strcmp(List.Names[List.Sel], Current) != 0)
    {
        FuzzFail("the selected slot does not name the current background");
    }
    return 0;
}
