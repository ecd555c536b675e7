// A trace panel without widgets on a recording canvas, counting its repaints and view-area
// notifications.
#pragma once

#include <memory>

#include "view/RecordingCanvas.h"
#include "view/RefBoxCore.h"

class TTestPanel : public TRefBoxCore {
public:
    // The box owns the canvas; the raw pointer stays valid for as long as the box keeps it.
    explicit TTestPanel(int width = 200, int height = 100) {
        auto c = std::make_unique<TRecordingCanvas>(width, height);
        canvas = c.get();
        MarkersBox->SetCanvas(std::move(c));
        MarkersBox->SetClientSize(width, height);
        // Only the count matters; the eight view-area values are ignored.
        OnViewAreaChanged = [this](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
            ++viewAreaChanges;
        };
    }

    // Ranges 0..xMax and 0..yMax, a zoom limit that does not bind, ready for drawing.
    void Ready(int32_t xMax = 100000, int32_t yMax = 30000, double maxZoom = 1000.0) {
        MaxZoomScaleX = MaxZoomScaleY = maxZoom;
        SetMinMaxValues(0, xMax, 0, yMax);
        SetReadyForDrawing(true);
        // Counts are reset last, so the repaints and notifications caused by the setup itself are
        // not counted.
        ResetCounts();
    }
    // Assigned straight to the box fields, without any setter.
    void Window(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        MarkersBox->XBorderMin = x0;
        MarkersBox->XBorderMax = x1;
        MarkersBox->YBorderMin = y0;
        MarkersBox->YBorderMax = y1;
    }
    void ResetCounts() {
        repaints = 0;
        viewAreaChanges = 0;
        canvas->Clear();
    }
    int32_t Pos(int marker) const { return GetMarker(marker)->GetPosition(); }
    bool Shown(int marker) const { return GetMarker(marker)->GetVisible(); }
    bool Dot(int marker) const { return GetMarker(marker)->ShowIntersection; }
    // Sends a key-down through the panel's message path and keeps whether it was handled; KeyUp
    // drops that flag.
    void Key(int key, TShiftState shift = 0) {
        bool handled = false;
        ProcessMessage(TKeyMessage{kmKeyDown, key, shift}, handled);
        lastHandled = handled;
    }
    void KeyUp(int key) {
        bool handled = false;
        ProcessMessage(TKeyMessage{kmKeyUp, key, 0}, handled);
    }

    TRecordingCanvas* canvas;
    int repaints = 0;
    int viewAreaChanges = 0;
    bool lastHandled = false;

protected:
    // Counts repaints instead of painting, so a test sees how many repaints an action asked for.
    void Repaint() override { ++repaints; }
};
