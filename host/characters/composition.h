// The composition of the characters' back buffers: each character's picture with the copies its
// overlays and worn parts draw over it, drawn again only where they differ from the last time.
// What makes that fast is kept here, each with its own way of being forgotten: the last
// composition of each character, the layer its worn parts make, and what the parts' lines say.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/characters/surfacemodel.h"

class tcomposer {
public:
    // Composes from the surfaces of `store` into the back buffers of `characters`.
    tcomposer(tsurfacestore& store, std::array<tcharacterstate, 2>& characters);

    // Brings the back buffer up to the character's state, drawing again only where the copies
    // differ from the last composition; the rectangle that changed (empty for none). `framed`:
    // the collision areas are framed on the picture (nothing is kept to draw on next time).
    RECT ComposeChanges(int character, bool framed);
    // The window no longer shows the back buffer as it is (moved, resized, shown, new region).
    void WindowTouched(int character) { compositions_[size_t(character)].windowcurrent = false; }
    // The window was painted from the character's back buffer: it shows the composition as it is.
    void Shown(int character, HWND window);
    // True when `window` shows the character's last composition as it is.
    bool Shows(int character, HWND window) const;
    // The next composition draws the character's picture whole.
    void ForgetComposition(int character);
    // A surface's picture is loaded again: a composition or a layer that drew it is made afresh.
    void ForgetSurface(const tsurface* surface);
    // A shell is loaded: the layers of the worn parts are made afresh.
    void ForgetLayers();

private:
    // One masked (or plain) copy of a surface's picture in a composition.
    struct tdrawitem {
        tsurface* surface;
        HBITMAP picture, mask;
        int x, y, width, height;
        bool operator==(const tdrawitem& o) const
        {
            return surface == o.surface && picture == o.picture && mask == o.mask && x == o.x && y == o.y &&
                   width == o.width && height == o.height;
        }
    };
    // What the character's back buffer holds: the base picture and the copies drawn over it, in
    // order; and whether its window shows the back buffer as it is.
    struct tcomposition {
        bool valid = false;
        tsurface* base = nullptr;
        HBITMAP basepicture = nullptr, buffer = nullptr;
        int width = 0, height = 0;
        std::vector<tdrawitem> items;
        HWND window = nullptr;
        bool windowcurrent = false;
    };
    // A worn part's line as the paint reads it: "add" (the part's number and place), "insert"
    // (the slot's number) or anything else (methodnone).
    struct tpartline {
        uint8_t method;
        int32_t number;
        int16_t x, y;
    };
    // What the copies of one composition make together over the picture below: the mask that
    // keeps of it and the pixels put over it, inside `box`.
    struct tlayer {
        bool valid = false;
        std::vector<tdrawitem> items;
        RECT box{0, 0, 0, 0};
        int width = 0, height = 0;
        std::vector<uint32_t> mask, pixels;
    };

    tpartline PartLine(const std::string& line);
    // The copies slot `slot` draws, in order (overlay, worn parts and the slots they insert).
    void CollectOverlay(int character, int slot, std::array<bool, AnimationSlots>& inserted,
                        std::array<bool, AnimationSlots>& chain, std::vector<tdrawitem>& items);
    // Draws the copies onto the back buffer inside `dirty` as one layer: what all of them together
    // keep of the picture below (a mask) and what they put over it, made once for the same copies.
    // A script changes between faces that wear the same parts many times a second. False (nothing
    // drawn) when the copies are too few, a picture's pixels cannot be read directly, or the copies
    // differ from the layer's while only part of the picture is drawn.
    bool DrawLayer(int character, const std::vector<tdrawitem>& items, const RECT& dirty);

    tsurfacestore& store_;
    std::array<tcharacterstate, 2>& characters_;
    std::array<tcomposition, 2> compositions_;
    std::array<tlayer, 2> layers_;
    std::vector<tdrawitem> collected_;
    std::unordered_map<std::string, tpartline> partlines_;
};
