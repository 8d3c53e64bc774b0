// Window modes and key codes as the programs use them.
#pragma once

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1, OF_GAME_MODE = 2 };

// Keys: printable characters arrive as their ASCII codes, and Return 13,
// Backspace 8, Escape 27, space 32. Special keys are offset past ASCII.
enum {
  OF_KEY_BACKSPACE = 8,
  OF_KEY_RETURN = 13,
  OF_KEY_ESC = 27,
  OF_KEY_DEL = 127,
  OF_KEY_MODIFIER = 0x0100,
  OF_KEY_F1 = 1 | OF_KEY_MODIFIER,
  OF_KEY_F2, OF_KEY_F3, OF_KEY_F4, OF_KEY_F5, OF_KEY_F6,
  OF_KEY_F7, OF_KEY_F8, OF_KEY_F9, OF_KEY_F10, OF_KEY_F11, OF_KEY_F12,
  OF_KEY_LEFT = 100 | OF_KEY_MODIFIER,
  OF_KEY_UP, OF_KEY_RIGHT, OF_KEY_DOWN, OF_KEY_PAGE_UP, OF_KEY_PAGE_DOWN,
  OF_KEY_HOME, OF_KEY_END, OF_KEY_INSERT
};

enum { OF_MOUSE_BUTTON_LEFT = 0, OF_MOUSE_BUTTON_MIDDLE = 1, OF_MOUSE_BUTTON_RIGHT = 2 };
