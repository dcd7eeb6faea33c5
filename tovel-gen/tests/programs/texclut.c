/* The main executable's SetDungeonTexClut as the console's compiler leaves such a routine:
   WORLD_MAN's colour-table type chosen by a switch on its field texture set (a jump
   table), its texture type from the game object's, through the global `game`. The
   dungeon generator runs it for every pair of inputs instead of decoding it. */

struct WorldMan {
  int head[4];
  int field_texture; /* 0x10 */
  int middle[75];
  int clut_type;     /* 0x140 */
  int tex_type;      /* 0x144 */
};

struct Game {
  int head[7];
  int texture;       /* 0x1C */
};

/* Initialised, so that they lie in the main section's data and not in its bss. */
struct WorldMan* worldman = (struct WorldMan*)4;
struct Game* game = (struct Game*)4;

void SetDungeonTexClut__9WORLD_MANFv(struct WorldMan* self) {
  int clut;
  switch (self->field_texture) {
    case 0:
    case 4: clut = 3; break;
    case 1: clut = 7; break;
    case 2:
    case 3: clut = 0x1FF; break;
    case 5: clut = 2; break;
    case 6: clut = 9; break;
    case 8: clut = 11; break;
    default: clut = self->field_texture + 20;
  }
  self->clut_type = clut;
  self->tex_type = game->texture * 2 + (self->field_texture & 1);
}

__attribute__((section(".text.start"))) void start(void) {
  SetDungeonTexClut__9WORLD_MANFv(worldman);
  for (;;) {
  }
}
