/*
 * Saves and restores fixed state per attribute group for PushAttrib and PopAttrib. Push copies the
 * whole FixedState together with its mask. Pop hands both to RestoreAttributes, which copies back
 * only the groups the mask names, so fields outside the mask keep their current values.
 */
#include "platform/gles3/fixed_state.h"

void RestoreAttributes(FixedState& current, const FixedState& saved, GLbitfield mask) {
  FixedState& c = current;
  const FixedState& s = saved;
  if (mask & GL_CURRENT_BIT) {
    c.color = s.color;
    c.texCoord = s.texCoord;
    c.normal = s.normal;
  }
  if (mask & GL_VIEWPORT_BIT) c.draw.viewport = s.draw.viewport;
  if (mask & GL_TRANSFORM_BIT) c.matrixMode = s.matrixMode;
  // The blend, depth test and cull enables each belong to two groups, so restoring either group
  // brings them back.
  if (mask & GL_ENABLE_BIT) {
    c.draw.blend = s.draw.blend;
    c.draw.depthTest = s.draw.depthTest;
    c.draw.cullFace = s.draw.cullFace;
    c.texture2D = s.texture2D;
    c.generateS = s.generateS;
    c.generateT = s.generateT;
  }
  if (mask & GL_COLOR_BUFFER_BIT) {
    c.draw.blend = s.draw.blend;
    c.draw.blendSource = s.draw.blendSource;
    c.draw.blendDestination = s.draw.blendDestination;
    c.clearColor = s.clearColor;
  }
  if (mask & GL_DEPTH_BUFFER_BIT) {
    c.draw.depthTest = s.draw.depthTest;
    c.draw.depthFunc = s.draw.depthFunc;
    c.draw.depthMask = s.draw.depthMask;
    c.clearDepth = s.clearDepth;
  }
  if (mask & GL_POLYGON_BIT) {
    c.draw.cullFace = s.draw.cullFace;
    c.draw.cullMode = s.draw.cullMode;
    c.draw.frontFace = s.draw.frontFace;
    c.polygonFront = s.polygonFront;
    c.polygonBack = s.polygonBack;
  }
  if (mask & GL_LIGHTING_BIT) c.shadeModel = s.shadeModel;
  if (mask & GL_LINE_BIT) c.draw.lineWidth = s.draw.lineWidth;
  if (mask & GL_POINT_BIT) c.pointSize = s.pointSize;
  if (mask & GL_TEXTURE_BIT) {
    c.texture2D = s.texture2D;
    c.boundTexture = s.boundTexture;
    c.generateS = s.generateS;
    c.generateT = s.generateT;
    c.generateModeS = s.generateModeS;
    c.generateModeT = s.generateModeT;
  }
}

void AttributeStack::Push(const FixedState& state, GLbitfield mask) {
  // At kDepth entries the push is dropped, so the next pop restores the entry pushed before it.
  if (size_ >= kDepth) return;
  entries_[size_].saved = state;
  entries_[size_].mask = mask;
  ++size_;
}

void AttributeStack::Pop(FixedState& state) {
  if (size_ == 0) return;
  // Decrementing first makes size_ index the top entry.
  --size_;
  RestoreAttributes(state, entries_[size_].saved, entries_[size_].mask);
}
