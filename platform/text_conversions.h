// All of the platform's text routines at once: the GBK conversion, the number and date texts and
// the plain text operations. A new includer names the one it needs instead.
#pragma once

#include "platform/gbk.h"
#include "platform/text_operations.h"
#include "platform/value_texts.h"
