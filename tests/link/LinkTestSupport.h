#pragma once

#include "support/ScriptedPasswordStore.h"
