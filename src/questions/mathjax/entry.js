// TeX -> SVG for Qt's JavaScript engine. After evaluation the script leaves
// one global, TavimoTex, with
//   tex2svg(tex, display) -> {svg, error}   (error is empty on success)
//   setTextMeasurer(fn(text, family, bold, italic, fontSize) -> advance)
import {mathjax} from 'mathjax-full/js/mathjax.js';
import {TeX} from 'mathjax-full/js/input/tex.js';
import {SVG} from 'mathjax-full/js/output/svg.js';
import {SVGmo} from 'mathjax-full/js/output/svg/Wrappers/mo.js';
import {liteAdaptor} from 'mathjax-full/js/adaptors/liteAdaptor.js';
import {RegisterHTMLHandler} from 'mathjax-full/js/handlers/html.js';
import {MapHandler} from 'mathjax-full/js/input/tex/MapHandler.js';
import 'mathjax-full/js/input/tex/base/BaseConfiguration.js';
import 'mathjax-full/js/input/tex/ams/AmsConfiguration.js';
import 'mathjax-full/js/input/tex/newcommand/NewcommandConfiguration.js';
import 'mathjax-full/js/input/tex/boldsymbol/BoldsymbolConfiguration.js';
import 'mathjax-full/js/input/tex/color/ColorConfiguration.js';
import 'mathjax-full/js/input/tex/cancel/CancelConfiguration.js';
import 'mathjax-full/js/input/tex/mhchem/MhchemConfiguration.js';

// --- Stretchy symbols without nested <svg> -------------------------------
// MathJax repeats the middle glyph of a stretched symbol (tall brackets,
// long radicals, \overline, \overbrace, arrows) inside a nested <svg> that
// clips it. QtSvg ignores nested <svg> elements, so these glyphs vanished.
// Here the glyph is scaled in a plain <g> so that its ink fills the gap.
const FUZZ = 0.1;  // the overlap MathJax leaves between glyphs, in em
const inkCache = new Map();

// Ink extent of a glyph's outline in 1/1000 em (control points included,
// which is exact enough for the straight extender glyphs).
function inkBounds(wrapper, n, variant) {
  const key = variant + ':' + n;
  if (inkCache.has(key)) return inkCache.get(key);
  const data = wrapper.font.getChar(variant, n);
  const outline = data && data[3] && data[3].p;
  let box = null;
  if (outline) {
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    let command = 'M', numbers = [];
    const take = () => {
      if (command === 'H') numbers.forEach((x) => { x0 = Math.min(x0, x); x1 = Math.max(x1, x); });
      else if (command === 'V') numbers.forEach((y) => { y0 = Math.min(y0, y); y1 = Math.max(y1, y); });
      else for (let i = 0; i + 1 < numbers.length; i += 2) {
        x0 = Math.min(x0, numbers[i]); x1 = Math.max(x1, numbers[i]);
        y0 = Math.min(y0, numbers[i + 1]); y1 = Math.max(y1, numbers[i + 1]);
      }
      numbers = [];
    };
    for (const token of outline.match(/[A-Za-z]|-?\d*\.?\d+/g) || []) {
      if (/[A-Za-z]/.test(token)) { take(); command = token.toUpperCase(); }
      else numbers.push(parseFloat(token));
    }
    take();
    if (x1 > x0 && y1 > y0) box = {x0, x1, y0, y1};
  }
  inkCache.set(key, box);
  return box;
}

SVGmo.prototype.addExtV = function (n, variant, H, D, T, B, W) {
  if (!n) return;
  T = Math.max(0, T - FUZZ);
  B = Math.max(0, B - FUZZ);
  const [h, d, w] = this.getChar(n, variant);
  const Y = H + D - T - B;
  if (Y <= 0) return;
  const ink = inkBounds(this, n, variant) || {y0: -d * 1000, y1: h * 1000};
  const scale = Y * 1000 / (ink.y1 - ink.y0);
  const g = this.svg('g', {
    transform: 'translate(' + this.fixed((W - w) / 2) + ',' + this.jax.fixed((B - D) * 1000 - ink.y0 * scale) +
               ') scale(1,' + this.jax.fixed(scale, 4) + ')',
  });
  this.addGlyph(n, variant, 0, 0, g);
  this.adaptor.append(this.element, g);
};

SVGmo.prototype.addExtH = function (n, variant, W, L, R, x = 0) {
  if (!n) return;
  R = Math.max(0, R - FUZZ);
  L = Math.max(0, L - FUZZ);
  const [, , w] = this.getChar(n, variant);
  const X = W - L - R;
  if (X <= 0) return;
  const ink = inkBounds(this, n, variant) || {x0: 0, x1: w * 1000};
  const scale = X * 1000 / (ink.x1 - ink.x0);
  const g = this.svg('g', {
    transform: 'translate(' + this.jax.fixed((x + L) * 1000 - ink.x0 * scale) + ',0) scale(' +
               this.jax.fixed(scale, 4) + ',1)',
  });
  this.addGlyph(n, variant, 0, 0, g);
  this.adaptor.append(this.element, g);
};

// --- Text outside the TeX fonts --------------------------------------------
// Characters the TeX fonts lack become <text> elements. Without a browser
// the adaptor would guess 0.6 em per character; the host measures instead.
const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);

let measurer = null;
const guessSize = adaptor.nodeSize.bind(adaptor);
adaptor.nodeSize = function (node, em = 1, local = null) {
  if (!measurer) return guessSize(node, em, local);
  const size = parseFloat(adaptor.getAttribute(node, 'font-size')) || 1000;
  const advance = measurer(adaptor.textContent(node),
                           adaptor.getAttribute(node, 'font-family') || 'serif',
                           adaptor.getAttribute(node, 'font-weight') === 'bold',
                           adaptor.getAttribute(node, 'font-style') === 'italic', size);
  return [advance / 1000, 0.8];
};

export function setTextMeasurer(fn) {
  measurer = typeof fn === 'function' ? fn : null;
}

// --- Conversion --------------------------------------------------------------
const tex = new TeX({
  packages: ['base', 'ams', 'newcommand', 'boldsymbol', 'color', 'cancel', 'mhchem'],
  // Report a parse error to the host instead of drawing an error box.
  formatError: (jax, error) => { throw error; },
});
const svg = new SVG({fontCache: 'none'});
const document = mathjax.document('', {InputJax: tex, OutputJax: svg});

export function tex2svg(source, display) {
  try {
    // Each expression stands alone: forget what earlier ones defined.
    for (const name of ['new-Command', 'new-Delimiter', 'new-Environment']) {
      const map = MapHandler.getMap(name);
      if (map && map.map) map.map.clear();
    }
    tex.parseOptions.tags.reset();
    const node = document.convert(String(source), {display: !!display, em: 16, ex: 8, containerWidth: 1280});
    return {svg: adaptor.outerHTML(adaptor.firstChild(node)), error: ''};
  } catch (e) {
    return {svg: '', error: (e && e.message) ? String(e.message) : String(e)};
  }
}
