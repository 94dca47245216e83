// A reader's length and positions in bytes of its output format. Plug-ins count in their native format; while a
// conversion is active the two differ by the reader's ratio.
#pragma once

#include "kalvex2/sound.h"

namespace kx {

inline unsigned long OutputLength(cSoundReader* reader)
{
    unsigned long length = reader->GetLength();
    if (!reader->converting)
        return length;
    unsigned long bytes = (unsigned long)((double)length * reader->ratio);
    unsigned block = reader->outputFormat.nBlockAlign ? reader->outputFormat.nBlockAlign : 1;
    return bytes - bytes % block;
}

inline void SeekOutput(cSoundReader* reader, unsigned long bytes)
{
    if (reader->converting && reader->ratio > 0) {
        unsigned long native = (unsigned long)((double)bytes / reader->ratio);
        unsigned block = reader->nativeFormat.nBlockAlign ? reader->nativeFormat.nBlockAlign : 1;
        bytes = native - native % block;
    }
    reader->Seek(bytes);
}

}  // namespace kx
