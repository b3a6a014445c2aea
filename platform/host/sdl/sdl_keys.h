// SDL keys as the Windows virtual-key codes and PC scan codes the platform expects.
#pragma once

#include <cstdint>

namespace host::sdl {

// `sdl_keycode` is an SDL_Keycode, `sdl_scancode` an SDL_Scancode (kept as plain
// integers so this header needs no SDL). 0 for keys Windows 3.1 had no code for.
uint16_t sdl_virtual_key(int32_t sdl_keycode, int sdl_scancode);
// The PC keyboard's set-1 scan code (0xE0-prefixed keys as 0xE0xx), 0 if unknown.
uint16_t sdl_pc_scancode(int sdl_scancode);

}  // namespace host::sdl
