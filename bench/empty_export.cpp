/*
 * Returns true at once, so a caller times only the call.
 */
#include "bench/empty_export.h"

bool __stdcall EmptyExport()
{
    return true;
}
