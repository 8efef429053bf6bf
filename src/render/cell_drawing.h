// Draws text characters into a grid of cells, and a few marks, on the pages of a PDF document or of PNG images.
//
// Lengths are in points (1/72 in), x from a page's left edge and y down
// from its top edge. A FontSet is opened once and shared: any thread may
// draw with it at once. A PdfDocument is one thread's at a time and writes
// its pages as they come; writePdfBook draws a book's pages on several
// threads into one PDF, and a PdfStream does the same with pages handed to
// it one at a time; PNG pages may be drawn on many threads at once, each
// its own image.
//
// Every failure comes back as a Status with its words; none is silent and
// none ends the program.
#pragma once

#include "render/font_set.h"
#include "render/page.h"
#include "render/pdf_book.h"
#include "render/pdf_document.h"
#include "render/pdf_stream.h"
#include "render/png_image.h"
#include "render/status.h"
