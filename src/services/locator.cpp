#include "services/locator.h"

Locator &locator()
{
    static Locator instance;
    return instance;
}
