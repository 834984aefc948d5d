// VPortMeasure: text measuring on a port's device with integer font
// metrics. The screen counts 96 dots per inch whatever the monitor, so a
// layout comes out the same everywhere; a printer counts its own.
#pragma once

#include <memory>

#include "platform/views/text/vtextmeasure.h"

class VPort;

class VPortMeasure : public VTextMeasure {
 public:
  explicit VPortMeasure(VPort& port);
  ~VPortMeasure() override;
  VPortMeasure(const VPortMeasure&) = delete;
  VPortMeasure& operator=(const VPortMeasure&) = delete;

  static constexpr int kScreenDpi = 96;

  void setFont(const VFont* font) override;
  int textHeight() const override;
  int aveCharWidth() const override;
  int ascent() const override;
  int overhang() const override { return 0; }
  int lineHeight() const override;
  int extent(std::string_view text) const override;
  int dotWidth() const override;
  void wrappedBounds(std::string_view text, int width, int& outWidth, int& outHeight) const override;
  int dpiX() const override;
  int dpiY() const override;
  Device device() const override;

 private:
  struct Metrics;
  VPort& port_;
  std::unique_ptr<Metrics> metrics_;
};
