// Owners of cairo, Pango and fontconfig objects: each releases its object
// once, when it goes, so that no way out of a function leaks one.
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib-object.h>

#include <memory>

namespace folix::render {

template <typename T, void (*release)(T*)>
struct Releaser {
  void operator()(T* object) const {
    if (object != nullptr) release(object);
  }
};

template <typename T, void (*release)(T*)>
using Owned = std::unique_ptr<T, Releaser<T, release>>;

using CairoContext = Owned<cairo_t, cairo_destroy>;
using CairoSurface = Owned<cairo_surface_t, cairo_surface_destroy>;
using CairoFontFace = Owned<cairo_font_face_t, cairo_font_face_destroy>;
using CairoFontOptions = Owned<cairo_font_options_t, cairo_font_options_destroy>;
using FcPatternOwner = Owned<FcPattern, FcPatternDestroy>;

struct GObjectRelease {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// Any GObject (a font map, a context, a layout, a font): one reference.
template <typename T>
using GObjectOwner = std::unique_ptr<T, GObjectRelease>;

}  // namespace folix::render
