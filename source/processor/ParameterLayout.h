#pragma once

// The value texts have their own header now; this one stays until every
// includer uses ValueTexts.h.
#include "ValueTexts.h"
