// The CRC-32 of a run of bytes, as zlib computes it: it seals every record
// of the recovery journal and tells versions of the level file apart.
//
// A level file is read and saved whole, about 300 KB, and its CRC is taken
// each time: eight bytes a step through eight tables ("slicing by eight")
// keep that several times quicker than a byte a step, with the same result.
#include <pthread.h>

#include "level/records.h"

constexpr uint32_t CRC_POLYNOMIAL = 0xEDB88320u; // reflected, as zlib's

/*==== Globals: the tables, made once by the first CRC ====*/

static uint32_t CrcTable[8][256];

static void MakeCrcTables()
{
    for (uint32_t i = 0; i < 256; i++)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
        {
            c = (c & 1) ? CRC_POLYNOMIAL ^ (c >> 1) : c >> 1;
        }
        CrcTable[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; i++)
    {
        for (int t = 1; t < 8; t++)
        {
            uint32_t prev = CrcTable[t - 1][i];
            CrcTable[t][i] = CrcTable[0][prev & 0xFF] ^ (prev >> 8);
        }
    }
}

uint32_t Crc32(uint32_t crc, const void *data, size_t len)
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, MakeCrcTables);
    const uint8_t *p = (const uint8_t *)data;
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (; len >= 8; len -= 8, p += 8)
    {
        // The bytes in the order they stand, whatever the machine's order.
        uint32_t lo = c ^ ((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                           (uint32_t)p[3] << 24);
        c = CrcTable[7][lo & 0xFF] ^ CrcTable[6][(lo >> 8) & 0xFF] ^
            CrcTable[5][(lo >> 16) & 0xFF] ^ CrcTable[4][lo >> 24] ^ CrcTable[3][p[4]] ^
            CrcTable[2][p[5]] ^ CrcTable[1][p[6]] ^ CrcTable[0][p[7]];
    }
    for (; len > 0; len--, p++)
    {
        c = CrcTable[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}
