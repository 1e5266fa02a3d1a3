// Draws the game's draw list on a canvas 2D context: the letterbox's bars in the colour of the screen's edge
// (so that a phone of any shape shows the screen to its edges), every record in logical units under the
// letterbox's transform, so that shapes and texts are drawn at the device's own pixels.

export const kFontFamily = 'Vorlune';
const kRecordFloats = 36;
const kRectangle = 0;

function css(r, g, b, a) {
  const c = (v) => Math.round(Math.min(1, Math.max(0, v)) * 255);
  return `rgba(${c(r)},${c(g)},${c(b)},${Math.min(1, Math.max(0, a))})`;
}

export class View {
  constructor(canvas, game) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.game = game;
    this.paths = new Map();  // outlines of shapes, by shape, size and rows
    this.decoder = new TextDecoder();
    this.barColour = '';  // the bars' colour in the frame drawn last
  }

  // The outline of a shape at its half extents, as the game's shapes cross each pixel row.
  path(shape, hx, hy, scale) {
    const rows = Math.max(8, Math.min(400, Math.ceil(2 * hy * scale)));
    const key = `${shape}|${hx}|${hy}|${rows}`;
    let path = this.paths.get(key);
    if (path) return path;
    const g = this.game;
    const at = g.vorlune_outline(shape, hx, hy, rows);
    const points = new Float32Array(g.memory.buffer, at, g.vorlune_outline_length());  // read at once
    path = new Path2D();
    for (let i = 0; i < points.length; i += 2) {
      if (i === 0) path.moveTo(points[i], points[i + 1]); else path.lineTo(points[i], points[i + 1]);
    }
    path.closePath();
    if (this.paths.size > 512) this.paths.clear();
    this.paths.set(key, path);
    return path;
  }

  draw() {
    const g = this.game, ctx = this.context;
    const [scale, offsetX, offsetY, width, height, r, gr, b] =
      new Float32Array(g.memory.buffer, g.vorlune_letterbox(), 8);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    this.barColour = css(r, gr, b, 1);
    ctx.fillStyle = this.barColour;
    ctx.fillRect(0, 0, this.canvas.width, this.canvas.height);
    if (!(scale > 0)) return;
    const count = g.vorlune_record_count();
    // Copies: drawing asks the module for outlines, which may grow its memory and so move it.
    const records = new Float32Array(g.memory.buffer, g.vorlune_records(), count * kRecordFloats).slice();
    const texts = new Uint8Array(g.memory.buffer, g.vorlune_texts(), g.vorlune_texts_length()).slice();
    ctx.save();
    ctx.beginPath();
    ctx.rect(offsetX, offsetY, width * scale, height * scale);
    ctx.clip();
    const base = (x, y) => ctx.setTransform(scale, 0, 0, scale, offsetX + x * scale, offsetY + y * scale);
    for (let i = 0; i < count; ++i) {
      const r = records.subarray(i * kRecordFloats, (i + 1) * kRecordFloats);
      if (r[0] === 0) {
        ctx.fillStyle = css(r[6], r[7], r[8], r[9]);
        base(r[2], r[3]);
        if (r[1] === kRectangle) ctx.fillRect(-r[4], -r[5], 2 * r[4], 2 * r[5]);
        else ctx.fill(this.path(r[1], r[4], r[5], scale));
      } else {
        this.text(r, texts, base);
      }
    }
    ctx.restore();
  }

  text(r, texts, base) {
    const ctx = this.context;
    const lines = this.decoder.decode(texts.subarray(r[10], r[10] + r[11])).split('\n');
    const [size, cx, cy, halfW, halfH, lineHeight] = [r[1], r[2], r[3], r[4], r[5], r[12]];
    base(0, 0);
    ctx.save();
    if (r[13] === 1) {
      ctx.beginPath();
      ctx.rect(r[14] - r[16], r[15] - r[17], 2 * r[16], 2 * r[17]);
      ctx.clip();
    }
    if (r[18] === 1) {
      // Four corners: across from the left's blend to the right's, the top and bottom rows averaged.
      const avg = (a, b) => [0, 1, 2, 3].map((k) => (r[a + k] + r[b + k]) / 2);
      const gradient = ctx.createLinearGradient(cx - halfW, 0, cx + halfW, 0);
      gradient.addColorStop(0, css(...avg(19, 31)));
      gradient.addColorStop(1, css(...avg(23, 27)));
      ctx.fillStyle = gradient;
    } else {
      ctx.fillStyle = css(r[6], r[7], r[8], r[9]);
    }
    ctx.font = `${size}px ${kFontFamily}, sans-serif`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    const top = cy - halfH;
    const step = lines.length > 0 ? (2 * halfH) / lines.length : lineHeight;
    lines.forEach((line, k) => ctx.fillText(line, cx, top + (k + 0.5) * step));
    ctx.restore();
  }
}

// Text sizes for the game's layout, with the font the view draws with.
export class Measure {
  constructor() {
    const canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
    this.context = canvas.getContext('2d');
    this.size = -1;
    this.context.font = `100px ${kFontFamily}, sans-serif`;
    const m = this.context.measureText('Hg');
    const fontHeight = (m.fontBoundingBoxAscent ?? 93) + (m.fontBoundingBoxDescent ?? 24);
    this.lineRatio = Math.max(fontHeight, 116.4) / 100;
  }

  width(text, size) {
    if (size !== this.size) {
      this.context.font = `${size}px ${kFontFamily}, sans-serif`;
      this.size = size;
    }
    return this.context.measureText(text).width;
  }

  lineHeight(size) { return size * this.lineRatio; }
}
