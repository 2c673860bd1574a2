// Opens the disc's start page from an extracted disc in headless Chromium:
// every link and picture resolves to a file of the disc, every picture
// decodes, the lists are the program's (as `tesselcd-startpage --list` prints
// them), every link takes the keyboard focus visibly, and axe-core finds no
// WCAG 2.2 AA violation. Every page carries a policy that forbids scripts. The
// photos page embeds small pictures of their stated size that link the
// originals, and a portrait stored on its side stands upright in it. The GIS
// layers' pages: a drawing that is not empty, the tables' text as rendered,
// damaged layers named, markup shown as text. The field-data tables: the
// Database page lists every sheet and table with its page and CSV file, a
// damaged file named with what is wrong; at a phone's and a desktop's width
// the page never scrolls sideways, only a wide table in its own box does.
// Screenshots of the menu, the gallery, the layers and the tables at a
// phone's and a desktop's width go to SHOT_DIR.
//
// Usage: node start_page_test.mjs DISC LISTS.json SHOT_DIR [MARKUP_DISC]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const [disc, listsFile, shotDir, markupDisc] = process.argv.slice(2);
const lists = JSON.parse(fs.readFileSync(listsFile, 'utf8'));
const root = fs.realpathSync(disc);
const rootUrl = pathToFileURL(root + '/').href;
const failures = [];
const fail = (msg) => { failures.push(msg); console.error('FAIL: ' + msg); };
const eq = (a, b) => JSON.stringify(a) === JSON.stringify(b);

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-extensions'],
});

async function open(url, width = 1280) {
  const page = await browser.newPage();
  await page.setViewport({ width, height: 900 });
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (r.url().startsWith('file:')) r.continue();
    else { fail(`${url} fetched ${r.url()} from a network`); r.abort(); }
  });
  page.on('pageerror', (e) => fail(`${url}: script error ${e}`));
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// The file a link of the disc leads to, or null when it leaves the disc.
function fileOf(href) {
  const u = new URL(href);
  if (u.protocol !== 'file:') return null;
  return fileURLToPath(u.origin === 'null' ? 'file://' + u.pathname : u.href.split('#')[0]);
}

// axe-core, WCAG 2.2 AA.
async function axeCheck(page, rel) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'] },
  }));
  for (const v of result.violations)
    fail(`${rel}: axe ${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
}

async function checkPage(url, seen, queue) {
  const page = await open(url);
  const rel = url.slice(rootUrl.length);
  const info = await page.evaluate(() => ({
    links: [...document.querySelectorAll('a[href]')].map((a) => a.href),
    ids: [...document.querySelectorAll('[id]')].map((e) => e.id),
    lang: document.documentElement.lang,
    landmarks: ['header', 'nav', 'main'].filter((t) => document.querySelector(t)),
    h1: document.querySelectorAll('h1').length,
    scripts: document.querySelectorAll('script').length,
    policy: (document.querySelector('meta[http-equiv="Content-Security-Policy"]') || {}).content || '',
  }));
  if (!/(^|;)\s*default-src 'none'/.test(info.policy) || /script-src/.test(info.policy))
    fail(`${rel}: no policy that forbids scripts ("${info.policy}")`);
  if (info.lang !== 'en') fail(`${rel}: lang is "${info.lang}"`);
  if (info.landmarks.length !== 3) fail(`${rel}: landmarks ${info.landmarks}`);
  if (info.h1 !== 1) fail(`${rel}: ${info.h1} h1 headings`);
  if (info.scripts !== 0) fail(`${rel}: has a script`);
  for (const href of info.links) {
    const u = new URL(href);
    if (u.protocol === 'http:' || u.protocol === 'mailto:') continue;
    if (u.protocol !== 'file:') { fail(`${rel}: link ${href}`); continue; }
    const file = fileOf(href);
    if (!(file + '/').startsWith(root + '/')) { fail(`${rel}: link ${href} leaves the disc`); continue; }
    if (!fs.existsSync(file)) { fail(`${rel}: link ${href} leads to no file of the disc`); continue; }
    if (u.hash && href.split('#')[0] === url && !info.ids.includes(decodeURIComponent(u.hash.slice(1))))
      fail(`${rel}: link ${href} to no element`);
    const bare = href.split('#')[0];
    if (bare.endsWith('.html') && !seen.has(bare)) { seen.add(bare); queue.push(bare); }
  }
  // Pictures: load the lazy ones, then each must be a file of the disc and decode.
  const pics = await page.evaluate(async () => {
    const imgs = [...document.images];
    for (const img of imgs) img.loading = 'eager';
    await Promise.all(imgs.map((img) => img.decode().catch(() => {})));
    return imgs.map((img) => ({ src: img.src, w: img.naturalWidth, h: img.naturalHeight,
      alt: img.getAttribute('alt'), width: img.getAttribute('width'),
      height: img.getAttribute('height') }));
  });
  for (const p of pics) {
    const file = fileOf(p.src);
    if (!file || !fs.existsSync(file)) fail(`${rel}: picture ${p.src} is no file of the disc`);
    else if (!(p.w > 0)) fail(`${rel}: picture ${p.src} does not decode`);
    if (p.alt === null) fail(`${rel}: picture ${p.src} has no alt`);
    if (p.w > 0 && (String(p.w) !== p.width || String(p.h) !== p.height))
      fail(`${rel}: picture ${p.src} is ${p.w} x ${p.h}, the page says ${p.width} x ${p.height}`);
  }
  // The keyboard: Tab reaches every link, and the focused link shows it.
  const links = info.links.length;
  const reached = new Set();
  let visible = true;
  for (let i = 0; i < links + 3; ++i) {
    await page.keyboard.press('Tab');
    const f = await page.evaluate(() => {
      const a = document.activeElement;
      if (!a || a.tagName !== 'A') return null;
      const s = getComputedStyle(a);
      return { key: a.href + '|' + [...document.querySelectorAll('a[href]')].indexOf(a),
               outline: s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2 };
    });
    if (!f) continue;
    reached.add(f.key);
    visible = visible && f.outline;
  }
  if (reached.size < links) fail(`${rel}: Tab reaches ${reached.size} of ${links} links`);
  if (!visible) fail(`${rel}: a focused link shows no outline`);
  await axeCheck(page, rel);
  await page.close();
  return rel;
}

// --- every page -----------------------------------------------------------------
const start = rootUrl + 'index.html';
const seen = new Set([start]);
const queue = [start];
const visited = [];
while (queue.length) visited.push(await checkPage(queue.shift(), seen, queue));
console.log('pages: ' + visited.join(', '));
for (const want of ['start/report.html', 'start/viewer.html', 'start/photos.html',
  'start/database.html', 'start/readme.html', 'start/about.html', 'start/layers.html',
  'start/layer-1.html', 'start/layer-2.html', 'start/layer-3.html'])
  if (!visited.includes(want)) fail(`${want} is not reached from index.html`);
if (!visited.some((rel) => /^start\/table-\d+-\d+\.html$/.test(rel)))
  fail('no page of a sheet or table is reached from index.html');

// --- the lists are the program's -----------------------------------------------
const toRoot = (href) => href.startsWith(rootUrl) ? href.slice(rootUrl.length) : href;
{
  const page = await open(rootUrl + 'start/report.html');
  const shown = await page.evaluate(() => [...document.querySelectorAll('ul.files')].map((ul) => ({
    author: ul.dataset.author, type: ul.dataset.type,
    files: [...ul.querySelectorAll('a')].map((a) => a.href) })));
  const body = await page.evaluate(() => document.body.innerText);
  for (const list of lists.publications) {
    const s = shown.find((x) => x.author === list.author && x.type === list.type);
    const files = s ? s.files.map(toRoot) : [];
    if (!eq(files, list.files)) fail(`report ${list.author}/${list.type}: ${files} != ${list.files}`);
    if (list.failure && !body.includes(list.failure)) fail(`report: "${list.failure}" not shown`);
  }
  await page.close();
}
{
  const page = await open(rootUrl + 'start/photos.html');
  // Each picture links its original; what it shows is a small picture.
  const shown = await page.evaluate(() => [...document.querySelectorAll('main section')].map((s) => ({
    label: s.querySelector('h2').textContent,
    entries: [...s.querySelectorAll('figure')].map((f) => ({
      name: f.querySelector('.name').textContent,
      picture: f.querySelector('a') ? f.querySelector('a').href : '',
      failure: f.querySelector('.failure') ? f.querySelector('.failure').textContent : '' })) })));
  const want = lists.gallery.categories.map((c) => ({ label: c.label, entries: c.entries.map((e) => ({
    name: e.name, picture: e.picture, failure: e.failure })) }));
  for (const c of shown) for (const e of c.entries) e.picture = toRoot(e.picture);
  if (!eq(shown, want)) fail(`gallery lists differ:\n${JSON.stringify(shown)}\n${JSON.stringify(want)}`);
  const body = await page.evaluate(() => document.body.innerText);
  if (lists.gallery.failure && !body.includes(lists.gallery.failure)) fail('gallery failure not shown');
  // The small pictures: one file each under start/pictures, at most 200 KB,
  // no Exif block left for the browser to turn them by again.
  const smalls = await page.evaluate(() => [...new Set([...document.images].map((i) => i.src))]);
  let total = 0;
  for (const src of smalls) {
    const file = fileOf(src);
    if (!file.startsWith(path.join(root, 'start', 'pictures') + '/')) {
      fail(`photos: ${src} is not a small picture`);
      continue;
    }
    const bytes = fs.readFileSync(file);
    total += bytes.length;
    if (bytes.length > 200 * 1024) fail(`photos: ${src} holds ${bytes.length} bytes`);
    if (bytes.includes(Buffer.from('Exif\0\0'))) fail(`photos: ${src} keeps an Exif block`);
  }
  if (total > 4 * 1024 * 1024) fail(`photos: the small pictures hold ${total} bytes together`);
  console.log(`photos: ${smalls.length} small pictures, ${total} bytes`);
  await page.close();
}

// --- a caption made of markup shows as text ------------------------------------
if (markupDisc) {
  const page = await open(pathToFileURL(fs.realpathSync(markupDisc) + '/start/photos.html').href);
  const r = await page.evaluate(() => ({
    scripts: document.querySelectorAll('script').length,
    bold: document.querySelectorAll('main b').length,
    text: document.body.innerText,
    alts: [...document.images].map((i) => i.alt),
  }));
  if (r.scripts !== 0 || r.bold !== 0) fail('markup in a caption became elements');
  if (!r.text.includes('<script>alert(1)</script><b>bold</b>')) fail('markup caption not shown as text');
  if (!r.alts.includes('<script>alert(1)</script><b>bold</b>')) fail('markup caption not the alt text');
  await page.close();
}

// --- a portrait stored on its side stands upright --------------------------------
// Read back through a canvas, which Chromium allows for files only with
// file access from files; a browser of its own, so the checks above run
// without it.
if (markupDisc) {
  const reader = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-extensions',
      '--allow-file-access-from-files'],
  });
  const page = await reader.newPage();
  await page.goto(pathToFileURL(fs.realpathSync(markupDisc) + '/start/photos.html').href,
    { waitUntil: 'load' });
  const r = await page.evaluate(async () => {
    const img = [...document.images].find((i) => i.alt === 'A portrait stored on its side');
    if (!img) return null;
    img.loading = 'eager';
    await img.decode();
    // The mark's colour at a point of the picture, in fractions of its size.
    const at = (image, fx, fy) => {
      const c = document.createElement('canvas');
      c.width = image.naturalWidth;
      c.height = image.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(image, 0, 0);
      const [red, green] = g.getImageData(Math.floor(fx * c.width), Math.floor(fy * c.height), 1, 1).data;
      return red > 170 && green < 90 ? 'mark' : 'grey';
    };
    const original = new Image();
    original.src = img.closest('a').href;
    await original.decode();
    return {
      small: [img.naturalWidth, img.naturalHeight, img.getAttribute('width'), img.getAttribute('height')],
      corners: [at(img, 0.1, 0.1), at(img, 0.9, 0.1), at(img, 0.1, 0.9), at(img, 0.9, 0.9)],
      original: [original.naturalWidth, original.naturalHeight],
      originalCorners: [at(original, 0.1, 0.1), at(original, 0.9, 0.9)],
    };
  });
  if (!r) fail('the portrait is not on the photos page');
  else {
    if (!eq(r.small, [64, 96, '64', '96'])) fail(`portrait: small picture ${r.small}, not 64 x 96 upright`);
    if (!eq(r.corners, ['mark', 'grey', 'grey', 'grey'])) fail(`portrait: corners ${r.corners}`);
    // The browser turns the original by its tag as the program does.
    if (!eq(r.original, [64, 96]) || !eq(r.originalCorners, ['mark', 'grey']))
      fail(`portrait: the original shows ${r.original} ${r.originalCorners}`);
  }
  await reader.close();
}

// --- the GIS layers -------------------------------------------------------------
// What a layer page shows: its drawing's size on screen and what is drawn in
// it, its title, and its table's cells as rendered.
async function layerPage(url) {
  const page = await open(url);
  const r = await page.evaluate(() => {
    const svg = document.querySelector('main svg.map');
    const box = svg ? svg.getBoundingClientRect() : null;
    const drawn = svg ? [...svg.querySelectorAll('path')].map((p) => p.getBBox())
      .reduce((a, b) => a + b.width + b.height, 0) : 0;
    return {
      h1: document.querySelector('h1').textContent,
      svg: box ? { w: box.width, h: box.height, drawn,
        title: svg.querySelector('title') ? svg.querySelector('title').textContent : '',
        desc: svg.querySelector('desc') ? svg.querySelector('desc').textContent : '',
        label: svg.getAttribute('aria-labelledby') } : null,
      cells: [...document.querySelectorAll('main table tbody tr')].map((tr) =>
        [...tr.querySelectorAll('td')].map((td) => td.innerText)),
      text: document.body.innerText,
      elements: document.querySelectorAll('main script, main b').length,
      links: [...document.querySelectorAll('main ul.files a')].map((a) => a.href),
    };
  });
  await page.close();
  return r;
}
{
  const viewer = await open(rootUrl + 'start/viewer.html');
  const toLayers = await viewer.evaluate(() => [...document.querySelectorAll('main a')]
    .some((a) => a.getAttribute('href') === 'layers.html'));
  if (!toLayers) fail('the Viewer page does not lead to the layers page');
  await viewer.close();
  const want = {
    'Layer geology': [['Ag', 'Granodiorite <massive>'], ['Mv', 'Mafic volcanics & tuff'], ['Qv', 'Quartz stockwork']],
    'Layer faults': [['Tarsk fault', 'normal'], ['Br\u00e4nn shear zone \u2013 north', 'shear']],
  };
  for (const n of [1, 2, 3]) {
    const r = await layerPage(rootUrl + `start/layer-${n}.html`);
    if (!r.svg || !(r.svg.w > 100 && r.svg.h > 100 && r.svg.drawn > 100))
      fail(`layer-${n}: the drawing is missing or empty (${JSON.stringify(r.svg)})`);
    else if (!r.svg.title || !r.svg.desc.includes('north up') || !r.svg.label)
      fail(`layer-${n}: the drawing has no title and description`);
    if (r.links.length < 4) fail(`layer-${n}: links ${r.links.length} files`);
    for (const href of r.links) if (!fs.existsSync(fileOf(href))) fail(`layer-${n}: ${href} is no file`);
    if (want[r.h1] && !eq(r.cells, want[r.h1])) fail(`${r.h1}: table ${JSON.stringify(r.cells)}`);
    if (r.h1 === 'Layer sample_sites' && !r.text.includes('Mafic volcanic, \u00e9pidote-altered'))
      fail('sample_sites: the UTF-8 text of its table is not shown as written');
    if (!r.text.includes('NAD_1983_UTM_Zone_15N')) fail(`layer-${n}: no projection named`);
  }
  const overview = await open(rootUrl + 'start/layers.html');
  const o = await overview.evaluate(() => ({
    overviews: document.querySelectorAll('main figure svg.map').length,
    legend: [...document.querySelectorAll('ul.legend li')].map((li) => li.innerText),
  }));
  if (o.overviews !== 1 || o.legend.length !== 3) fail(`layers overview: ${JSON.stringify(o)}`);
  await overview.close();
}
if (markupDisc) {
  const base = pathToFileURL(fs.realpathSync(markupDisc) + '/start/').href;
  const page = await open(base + 'layers.html');
  const r = await page.evaluate(() => ({
    text: document.body.innerText,
    pages: Object.fromEntries([...document.querySelectorAll('ul.layers a')].map((a) => [a.textContent, a.href])),
  }));
  for (const said of ['its index file .shx is missing', 'its table file .dbf is missing',
    'the file ends in the middle of record 121', 'the table has 250 records, the shapes 121'])
    if (!r.text.includes(said)) fail(`the damaged layers' page does not say "${said}"`);
  await axeCheck(page, 'markup start/layers.html');
  await page.close();
  if (!r.pages.markup) fail('no page of the markup layer');
  else {
    const m = await layerPage(r.pages.markup);
    if (m.elements !== 0) fail('markup in a layer\'s table became elements');
    if (!m.cells.length || m.cells[0][1] !== '<script>alert(1)</script><b>bold</b>')
      fail(`markup in a layer's table not shown as text: ${JSON.stringify(m.cells[0])}`);
  }
  if (!r.pages.outline) fail('no page of the 200,000-vertex outline');
  else {
    const o = await layerPage(r.pages.outline);
    if (!o.svg || !(o.svg.drawn > 100)) fail('the outline is not drawn');
  }
}

// --- the field-data tables -------------------------------------------------------
// What the Database page lists: each file's title, its sheets' or tables'
// pages and CSV files, what is wrong with it.
async function databasePage(url) {
  const page = await open(url);
  const r = await page.evaluate(() => [...document.querySelectorAll('main section.table-file')].map((s) => ({
    title: s.querySelector('h2').textContent,
    failure: s.querySelector('.failure') ? s.querySelector('.failure').textContent : '',
    tables: [...s.querySelectorAll('ul.tables li')].map((li) => ({
      page: li.querySelector('a').href, csv: li.querySelectorAll('a')[1].href })),
  })));
  await page.close();
  return r;
}
// Whether the page scrolls sideways at `width`, and how far its widest
// table box scrolls inside.
async function sideways(url, width) {
  const page = await open(url, width);
  const r = await page.evaluate(() => ({
    page: document.documentElement.scrollWidth - window.innerWidth,
    box: Math.max(0, ...[...document.querySelectorAll('.table-scroll')].map((b) => b.scrollWidth - b.clientWidth)),
    overflow: [...document.querySelectorAll('.table-scroll')].map((b) => getComputedStyle(b).overflowX),
  }));
  await page.close();
  return r;
}
let widest = null;
{
  const files = await databasePage(rootUrl + 'start/database.html');
  if (files.length < 4) fail(`the Database page lists ${files.length} table files`);
  const sheets = files.flatMap((f) => f.tables);
  if (!sheets.length) fail('the Database page lists no sheet or table of the demo disc');
  for (const f of files)
    if (!f.tables.length && !f.failure) fail(`the Database page shows nothing of ${f.title}`);
  for (const t of sheets) {
    const csv = fs.readFileSync(fileOf(t.csv));
    if (!csv.subarray(0, 3).equals(Buffer.from([0xef, 0xbb, 0xbf])) || !csv.includes('\r\n'))
      fail(`${toRoot(t.csv)}: no byte-order mark or no CR LF`);
  }
  // The sheet with the most columns: its table is wider than a phone.
  let most = -1;
  for (const t of sheets) {
    const page = await open(t.page);
    const n = await page.evaluate(() => document.querySelectorAll('main table thead th').length);
    await page.close();
    if (n > most) { most = n; widest = t.page; }
  }
  for (const url of [rootUrl + 'start/database.html', widest].filter(Boolean)) {
    for (const width of [390, 1440]) {
      const r = await sideways(url, width);
      if (r.page > 0) fail(`${toRoot(url)} at ${width} px scrolls sideways by ${r.page} px`);
      if (r.overflow.some((o) => o !== 'auto')) fail(`${toRoot(url)}: a table box does not scroll`);
      if (url === widest && width === 390 && !(r.box > 0))
        fail(`${toRoot(url)} at 390 px: the widest table fits, so nothing here shows that it scrolls in its box`);
    }
  }
}
if (markupDisc) {
  const base = pathToFileURL(fs.realpathSync(markupDisc) + '/start/').href;
  const files = await databasePage(base + 'database.html');
  const broken = files.find((f) => f.title === 'broken.xls');
  if (!broken || !broken.failure.includes('the workbook ends in the middle'))
    fail(`the damaged workbook is not named with what is wrong: ${JSON.stringify(broken)}`);
  const values = files.find((f) => f.title === 'values.xls');
  if (!values || values.tables.length !== 1) fail(`values.xls: ${JSON.stringify(values)}`);
  else {
    const page = await open(values.tables[0].page);
    const r = await page.evaluate(() => ({
      elements: document.querySelectorAll('main b, main i, main script').length,
      cells: [...document.querySelectorAll('main table tbody tr')].map((tr) =>
        [...tr.querySelectorAll('th, td')].map((c) => c.innerText)),
    }));
    await axeCheck(page, 'markup values.xls');
    await page.close();
    if (r.elements !== 0) fail('markup in a sheet became elements');
    const row = (name) => (r.cells.find((c) => c[1] === name) || [])[2];
    for (const [name, text] of [['integer', '412001'], ['less than', '<5'], ['markup', '<b>bold</b> & <i>'],
      ['date', '1998-07-15'], ['line break', 'line 1\nline 2'], ['cjk', '\u6cb3\u5ddd\u8abf\u67fb']])
      if (row(name) !== text) fail(`values.xls: ${name} shows ${JSON.stringify(row(name))}, not ${JSON.stringify(text)}`);
    for (const width of [390, 1440]) {
      const s = await sideways(values.tables[0].page, width);
      if (s.page > 0) fail(`values.xls's page at ${width} px scrolls sideways by ${s.page} px`);
    }
  }
}

// --- screenshots ---------------------------------------------------------------
fs.mkdirSync(shotDir, { recursive: true });
for (const [name, url] of [['menu', 'index.html'], ['photos', 'start/photos.html'],
  ['layers', 'start/layers.html'], ['layer-geology', 'start/layer-2.html'],
  ['database', 'start/database.html'], ['table', widest ? toRoot(widest) : 'start/database.html']]) {
  for (const width of [390, 1440]) {
    const page = await open(rootUrl + url, width);
    await page.evaluate(async () => {
      for (const img of document.images) img.loading = 'eager';
      await Promise.all([...document.images].map((i) => i.decode().catch(() => {})));
    });
    await page.screenshot({ path: path.join(shotDir, `${name}-${width}.png`), fullPage: true });
    await page.close();
  }
}
await browser.close();
if (failures.length) { console.error(`${failures.length} failures`); process.exit(1); }
console.log('start page: all checks passed');
