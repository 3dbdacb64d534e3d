#pragma once
// Core code that reaches a widget through another header.
#include <QString>
#include "views/Drawn.h"
