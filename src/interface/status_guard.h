// Keeps exceptions inside the exported functions: runs the body of an entry and
// turns anything it throws into a status code of the public header.
#pragma once

#include <cstdint>
#include <new>
#include <opencv2/core.hpp>
#include <stdexcept>

#include "engine/pipeline_stall.h"
#include "orvix_zaza_t4.h"

namespace zaza {

template <class Body>
uint32_t guardStatus(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ZAZA_ERR_OUT_OF_MEMORY;
  } catch (const cv::Exception& e) {
    return e.code == cv::Error::StsNoMem ? ZAZA_ERR_OUT_OF_MEMORY : ZAZA_ERR_INVALID_ARGUMENT;
  } catch (const std::length_error&) {
    return ZAZA_ERR_OUT_OF_MEMORY;
  } catch (const PipelineStall&) {
    return ZAZA_ERR_INTERNAL;  // the library's own chain, not an argument, is at fault
  } catch (const std::logic_error&) {
    return ZAZA_ERR_INVALID_ARGUMENT;
  } catch (...) {
    return ZAZA_ERR_INTERNAL;
  }
}

}  // namespace zaza
