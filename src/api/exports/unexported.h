// Functions of the same families as the exports, which the library keeps to itself.
#pragma once

#include <vyrdax/settings.h>

// As the per-model pairs of <vyrdax/settings.h>, on the main unit.
int vyrdaxGetZebOrla2Settings(DaxHandle handle, SZebOrla2Settings* settings, int32_t size);
int vyrdaxSetZebOrla2Settings(DaxHandle handle, const SZebOrla2Settings* settings, int32_t size,
                              int32_t save);
int vyrdaxGetPelk4IndSettings(DaxHandle handle, Pelk4IndSettings* settings, int32_t size);
int vyrdaxSetPelk4IndSettings(DaxHandle handle, const Pelk4IndSettings* settings, int32_t size, int32_t save);

// An open for which no factory makes an object. Like every open it first frees what `handle` names.
int OpenWithoutFactory(DaxHandle* handle);
