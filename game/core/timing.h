// Timing, keyboard and file-size services the whole game leans on.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/core/kernel.h"

namespace game {

// Length of one BIOS timer tick in machine nanoseconds (65536 cycles of the 1193182 Hz timer).
inline constexpr double timerTickNs = 65536.0 * 1e9 / 1193182.0;
// The wait loop of DELAY as the calibrating machine ran it: passes per full timer tick.
inline constexpr std::int32_t loopPassesPerTick = 20000;

// Waits MSECS milliseconds. The first call of a run only calibrates: it waits for a fresh
// timer tick and measures one full tick (a key pressed meanwhile ends the measurement early
// and is consumed, which makes every later delay shorter in proportion); it does not wait the
// time asked. Later calls wait round(SYSFACT * MSECS) div 54 loop passes, that is
// MSECS * 54.9 / 54 ms; 0, a negative time or a count of 0 passes returns at once. A count
// beyond 32 bits is error 6.
void DELAY(Kernel& kernel, float MSECS);

// Throws away every key waiting in the keyboard buffer.
void CLEARINKEY(platform::Pc& pc);

// The size of a file in bytes; 0 for a file that does not exist. Needs no write access and
// creates nothing; an existing empty file is deleted where its folder allows it. A path whose
// folder does not exist raises the file error (76).
std::int32_t BYTESREQUIRED(platform::Pc& pc, std::string_view FILENAME);

}  // namespace game
