// A made-up include cycle for the test of scripts/check-includes.sh: a/ -> b/ -> c/ -> a/.
#pragma once
#include "b/b.h"
