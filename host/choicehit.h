#pragma once
// Which choice lies under the mouse. A choice's rectangle is in its balloon's text layer; the
// balloon shows the layer moved up by its scroll offset. Each balloon tests the point with its own
// scroll offset and only against the choices drawn in it, so the highlight and the click of one
// balloon always mean the same choice.

// The first of the first `count` entries drawn in `balloon` whose rectangle, moved up by
// `scroll`, holds the point strictly (a point on an edge is outside); -1 when none. An entry
// needs `left`, `top`, `right`, `bottom` and `balloon`.
template <class Entry>
int HitChoice(const Entry* entries, int count, int balloon, int x, int y, int scroll)
{
    for (int i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        if (e.balloon != balloon)
            continue;
        if (e.left < x && x < e.right && e.top - scroll < y && y < e.bottom - scroll)
            return i;
    }
    return -1;
}
