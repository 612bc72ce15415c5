#include "denoise/recursive_passes.h"

#include "denoise/recursive_pass_rows.h"

namespace zaza {

namespace {

// Moves row y of img towards row `from` with the weights of row `link`; the rows of
// the pass's next step (row y + dy with the link row link + dy) are fetched meanwhile
// when they exist.
void towardsRow(cv::Mat& img, const cv::Mat& weights, int channels, int y, int from, int link, int dy) {
  const int nextY = y + dy, nextLink = link + dy;
  const bool ahead = nextY >= 0 && nextY < img.rows && nextLink >= 0 && nextLink < weights.rows;
  lynIIRTowardsRowPerRow(img.ptr<int16_t>(y), img.ptr<int16_t>(from), weights.ptr<uint8_t>(link), img.cols * channels,
                         ahead ? img.ptr<int16_t>(nextY) : nullptr, ahead ? weights.ptr<uint8_t>(nextLink) : nullptr);
}

}  // namespace

RowOpIIRHort::RowOpIIRHort(cv::Mat& img, cv::Mat& weights, int rowLag)
    : RowOperationBase(rowPairTasks(img.rows), 8, rowLag), _alphaWt(weights), _img(img), _channels(img.channels()) {}

void RowOpIIRHort::perform(unsigned int row) {
  if (_img.cols < 2) return;  // no link in a row of one pixel
  const int first = 2 * static_cast<int>(row);
  if (first + 1 < _img.rows) {
    // Both rows of the pair side by side.
    lynIIRHorizontal2RowsPerRow(_img.ptr<int16_t>(first), _alphaWt.ptr<uint8_t>(first), _img.ptr<int16_t>(first + 1),
                                _alphaWt.ptr<uint8_t>(first + 1), _img.cols, _channels);
  } else if (first < _img.rows) {
    lynIIRHorizontalPerRow(_img.ptr<int16_t>(first), _alphaWt.ptr<uint8_t>(first), _img.cols, _channels);
  }
}

RowOpIIRVertDown::RowOpIIRVertDown(cv::Mat& img, cv::Mat& weights, int rowLag)
    : RowOperationBase(rowPairTasks(img.rows), 1, rowLag), _alphaWt(weights), _img(img), _channels(img.channels()) {}

void RowOpIIRVertDown::perform(unsigned int row) {
  if (_img.cols == 0) return;
  const int first = 2 * static_cast<int>(row);
  for (int y = first == 0 ? 1 : first; y < first + 2 && y < _img.rows; ++y) {
    towardsRow(_img, _alphaWt, _channels, y, y - 1, y - 1, 1);
  }
}

RowOpIIRVertUp::RowOpIIRVertUp(cv::Mat& img, cv::Mat& weights)
    : RowOperationBase(1, 1, static_cast<int>(rowPairTasks(img.rows))),
      _alphaWt(weights),
      _img(img),
      _channels(img.channels()) {}

void RowOpIIRVertUp::perform(unsigned int) {
  if (_img.cols == 0) return;
  for (int y = _img.rows - 2; y >= 0; --y) towardsRow(_img, _alphaWt, _channels, y, y + 1, y, -1);
}

}  // namespace zaza
