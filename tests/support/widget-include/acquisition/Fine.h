#pragma once
// Core code: no widget here.
#include <QString>
#include "model/Missing.h"
