// SDL keys as Windows virtual keys: what the dialog's edit control and the saver see.
#include <gtest/gtest.h>

#include <SDL.h>

#include "sdl_keys.h"
#include "win_user.h"

namespace host::sdl {
namespace {

// Checks two separate mappings with fixed tables: sdl_virtual_key turns a keycode and its scancode
// into a Windows virtual key, and sdl_pc_scancode turns the scancode alone into a PC scan code.
// The first has to follow the keyboard layout, the second the key's physical place. Both give 0
// for a key they do not map.
TEST(SdlKeys, VirtualKeys) {
  struct Case {
    SDL_Keycode key;
    SDL_Scancode scancode;
    uint16_t vk;
  };
  // Several keys share one code: left and right Shift, Ctrl and Alt fold together, and so do the
  // two Enter keys. Function keys and keypad digits run in sequence, so F12 is VK_F1 + 11 and
  // keypad 9 is 0x60 + 9.
  const Case cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 'A'},
      {SDLK_z, SDL_SCANCODE_Z, 'Z'},
      // AZERTY: the key in QWERTY's A place gives q, and it is Q.
      {SDLK_q, SDL_SCANCODE_A, 'Q'},
      {SDLK_0, SDL_SCANCODE_0, '0'},
      {SDLK_9, SDL_SCANCODE_9, '9'},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
      {SDLK_TAB, SDL_SCANCODE_TAB, VK_TAB},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
      {SDLK_UP, SDL_SCANCODE_UP, VK_UP},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
      {SDLK_HOME, SDL_SCANCODE_HOME, VK_HOME},
      {SDLK_END, SDL_SCANCODE_END, VK_END},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
      {SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU},
      {SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU},
      {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
      {SDLK_F10, SDL_SCANCODE_F10, VK_F10},
      {SDLK_F12, SDL_SCANCODE_F12, VK_F1 + 11},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
      {SDLK_MINUS, SDL_SCANCODE_MINUS, 0xBD},
      // A key with no Latin letter or known place has no code.
      {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sdl_virtual_key(c.key, c.scancode), c.vk) << SDL_GetKeyName(c.key);
  }
}

TEST(SdlKeys, PcScanCodes) {
  EXPECT_EQ(sdl_pc_scancode(SDL_SCANCODE_ESCAPE), 0x01);
  EXPECT_EQ(sdl_pc_scancode(SDL_SCANCODE_1), 0x02);
  // The digit row runs from 1 to 9 and then 0, so 0 is the tenth key: 0x02 + 9 = 0x0B.
  EXPECT_EQ(sdl_pc_scancode(SDL_SCANCODE_0), 0x0B);
  EXPECT_EQ(sdl_pc_scancode(SDL_SCANCODE_Q), 0x10);
  EXPECT_EQ(sdl_pc_scancode(SDL_SCANCODE_A), 0x1E);
  EXPECT_EQ(sdl_pc_scancode(SDL_SCANCODE_M), 0x32);
  EXPECT_EQ(sdl_pc_scancode(SDL_SCANCODE_RETURN), 0x1C);
  EXPECT_EQ(sdl_pc_scancode(SDL_SCANCODE_F10), 0x44);
  // An extended key keeps its 0xE0 prefix in the high byte, so the result does not fit in 8 bits.
  EXPECT_EQ(sdl_pc_scancode(SDL_SCANCODE_RIGHT), 0xE04D);
  EXPECT_EQ(sdl_pc_scancode(SDL_SCANCODE_VOLUMEUP), 0);
}

}  // namespace
}  // namespace host::sdl
