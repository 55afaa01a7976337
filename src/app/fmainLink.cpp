#include "app/fmain.h"

std::unique_ptr<TMainDataLink> CreateProgramDataLink()
{
    return nullptr;
}
