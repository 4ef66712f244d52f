/* What one open font face costs on the heap (malloc's bytes in use, before and after):
 * opened through SDL_ttf from the file, through SDL_ttf over one copy of the file in
 * memory, and by FreeType itself from the path, which it maps rather than reads.
 * The font is fontconfig's choice for Japanese sans-serif text unless a path is given.
 *   cc -O2 -o facecost bench/tools/facecost.c $(pkg-config --cflags --libs SDL2_ttf freetype2 fontconfig)
 *   facecost [font file]                                                              */
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static size_t heapInUse(void) {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

static void report(const char* what, size_t before) {
    printf("%-48s %7.0f KB\n", what, (double)(heapInUse() - before) / 1024.0);
}

static char* defaultFontFile(void) {
    char* path = NULL;
    FcPattern* pattern = FcNameParse((const FcChar8*)"sans-serif:lang=ja");
    FcConfigSubstitute(NULL, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(NULL, pattern, &result);
    FcChar8* file = NULL;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = strdup((const char*)file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

int main(int argc, char** argv) {
    char* path = argc > 1 ? strdup(argv[1]) : defaultFontFile();
    if (!path || SDL_Init(0) != 0 || TTF_Init() != 0) {
        fprintf(stderr, "facecost: no font file, or SDL_ttf did not start\n");
        return 1;
    }
    printf("%s\n", path);
    const SDL_Color ink = {0, 0, 0, 255};
    size_t before = heapInUse();
    TTF_Font* first = TTF_OpenFontIndex(path, 23, 0);
    report("SDL_ttf, from the file, one size", before);
    before = heapInUse();
    TTF_Font* second = TTF_OpenFontIndex(path, 18, 0);
    report("SDL_ttf, from the file, another size", before);
    before = heapInUse();
    SDL_FreeSurface(TTF_RenderUTF8_Blended(second, "Tone 440 Hz 速度", ink));
    report("  its first text drawn (shaping tables, glyphs)", before);

    size_t size = 0;
    void* bytes = SDL_LoadFile(path, &size);
    if (!bytes) {
        fprintf(stderr, "facecost: cannot read %s\n", path);
        return 1;
    }
    before = heapInUse();
    TTF_Font* fromMemory = TTF_OpenFontIndexRW(SDL_RWFromConstMem(bytes, (int)size), 1, 23, 0);
    report("SDL_ttf, over the file's bytes in memory", before);
    printf("%-48s %7.0f KB\n", "  (the bytes themselves)", (double)size / 1024.0);

    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    before = heapInUse();
    FT_New_Face(library, path, 0, &face);
    report("FreeType, from the path (mapped)", before);

    FT_Done_Face(face);
    FT_Done_FreeType(library);
    TTF_CloseFont(fromMemory);
    TTF_CloseFont(second);
    TTF_CloseFont(first);
    SDL_free(bytes);
    free(path);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
