/*
 * Turns an SDL key into two independent Windows-side numbers: a virtual key, which follows the
 * layout's keycode, and a set-1 scan code, which follows the key's physical place. On a French
 * layout the key that types A sits where a US keyboard has Q, so it gives virtual key 'A' but scan
 * code 0x10. Both lookups use only constant tables and arithmetic, and 0 means no code.
 */
#include "sdl_keys.h"

#include <SDL.h>

#include "win_user.h"

namespace host::sdl {

namespace {

struct KeyPair {
  SDL_Keycode key;
  uint16_t vk;
};

// Searched from the top, one entry per keycode. Left and right Shift, Ctrl and Alt share one
// virtual key, as do both Enter keys; only the scan code tells most such pairs apart.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_MODE, VK_MENU},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},
    {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},
};

}  // namespace

// The keycode is tried first, as ranges and then in the table, and the scancode only when all of
// that fails. Tried earlier, the scancode would override layouts that move the Latin letters.
uint16_t sdl_virtual_key(int32_t sdl_keycode, int sdl_scancode) {
  // SDL's letter keycodes are lower-case ASCII, virtual keys upper-case: SDLK_c is 2 past SDLK_a
  // and gives 'C'.
  if (sdl_keycode >= SDLK_a && sdl_keycode <= SDLK_z) return uint16_t('A' + (sdl_keycode - SDLK_a));
  // Digit keycodes are ASCII '0' to '9', the same values as their virtual keys.
  if (sdl_keycode >= SDLK_0 && sdl_keycode <= SDLK_9) return uint16_t(sdl_keycode);
  if (sdl_keycode >= SDLK_F1 && sdl_keycode <= SDLK_F12) return uint16_t(VK_F1 + (sdl_keycode - SDLK_F1));
  // SDL numbers the keypad 1 to 9 and then 0, so 0 needs its own test below: keypad 3 gives
  // VK_NUMPAD0 + 1 + 2.
  if (sdl_keycode >= SDLK_KP_1 && sdl_keycode <= SDLK_KP_9) return uint16_t(VK_NUMPAD0 + 1 + (sdl_keycode - SDLK_KP_1));
  if (sdl_keycode == SDLK_KP_0) return VK_NUMPAD0;
  for (const KeyPair& pair : kNamedKeys) {
    if (pair.key == sdl_keycode) return pair.vk;
  }
  // A layout whose key gives no Latin letter (Cyrillic, Greek): the key's place decides.
  if (sdl_scancode >= SDL_SCANCODE_A && sdl_scancode <= SDL_SCANCODE_Z) {
    // On a Russian layout the key at the US A position has a Cyrillic keycode that matches nothing
    // above, so it becomes 'A' here and letter shortcuts keep working.
    return uint16_t('A' + (sdl_scancode - SDL_SCANCODE_A));
  }
  return 0;
}

uint16_t sdl_pc_scancode(int sdl_scancode) {
  // Set-1 codes in the order of the PC keyboard's rows.
  static const uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                       0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // The table is indexed alphabetically while its codes follow the keyboard's rows, so they are
  // not consecutive: C is index 2 and gives 0x2E.
  if (sdl_scancode >= SDL_SCANCODE_A && sdl_scancode <= SDL_SCANCODE_Z) return kLetters[sdl_scancode - SDL_SCANCODE_A];
  // SDL orders 1..9, 0 like the keyboard; set 1 numbers them 0x02..0x0B.
  if (sdl_scancode >= SDL_SCANCODE_1 && sdl_scancode <= SDL_SCANCODE_0)
    return uint16_t(0x02 + (sdl_scancode - SDL_SCANCODE_1));
  // F1 to F10 run from 0x3B to 0x44. The next code, 0x45, is Num Lock, so F11 and F12 are listed
  // in the switch instead of extending this range.
  if (sdl_scancode >= SDL_SCANCODE_F1 && sdl_scancode <= SDL_SCANCODE_F10)
    return uint16_t(0x3B + (sdl_scancode - SDL_SCANCODE_F1));
  switch (sdl_scancode) {
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_LALT: return 0x38;
    // A high byte of 0xE0 marks an extended key whose low byte another key already uses: right
    // Ctrl is 0xE01D, left Ctrl 0x1D. Cutting the result to 8 bits would merge the two.
    case SDL_SCANCODE_RCTRL: return 0xE01D;
    case SDL_SCANCODE_RALT: return 0xE038;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    // Insert to Right share their low bytes with the keypad: Insert is 0xE052, keypad 0 is 0x52.
    case SDL_SCANCODE_INSERT: return 0xE052;
    case SDL_SCANCODE_DELETE: return 0xE053;
    case SDL_SCANCODE_HOME: return 0xE047;
    case SDL_SCANCODE_END: return 0xE04F;
    case SDL_SCANCODE_PAGEUP: return 0xE049;
    case SDL_SCANCODE_PAGEDOWN: return 0xE051;
    case SDL_SCANCODE_UP: return 0xE048;
    case SDL_SCANCODE_DOWN: return 0xE050;
    case SDL_SCANCODE_LEFT: return 0xE04B;
    case SDL_SCANCODE_RIGHT: return 0xE04D;
    case SDL_SCANCODE_KP_ENTER: return 0xE01C;
    case SDL_SCANCODE_KP_DIVIDE: return 0xE035;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    // The keypad's codes go row by row from the top, with minus (0x4A) and plus (0x4E) in between,
    // so no single offset from SDL's 1 to 9 order would do.
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    // Pause and Print Screen, among others, end here although the table above gives them a virtual
    // key, so a 0 from one function says nothing about the other.
    default: return 0;
  }
}

}  // namespace host::sdl
