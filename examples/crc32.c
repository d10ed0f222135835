/* The C half of the bundled example (see ledger.d): the CRC-32 of a block
 * of bytes, bit by bit, as zip and PNG compute it. */
#include <stddef.h>

unsigned int crc32(const unsigned char *data, size_t length)
{
    unsigned int crc = 0xffffffffu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
