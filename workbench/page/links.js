// Links: the text form, deflated, in the address's fragment. A link is
// anyone's text: it is unpacked to at most kLinkTextBytes, and whatever it
// holds is said before the edited program is replaced.
import { say, wb } from './state.js';
import { programText, takeBufferedPrograms } from './program.js';

// Far more than the listing of full programs (some 150 KB).
const kLinkTextBytes = 1 << 20;

function toBase64Url(bytes) {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// A link's fault, thrown as an Error whose message ends "This link does not
// hold a texture program: ...".
function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('it is not base64url');
  // Four characters hold three bytes; one character alone holds none.
  if (text.length % 4 === 1) {
    throw new Error('it is cut short: its last character holds no whole byte');
  }
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function through(stream, bytes) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

// Inflates packed, stopping once more than kLinkTextBytes have come out.
async function inflate(packed) {
  const reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'))
    .getReader();
  const parts = [];
  let length = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > kLinkTextBytes) {
        reader.cancel().catch(() => {});
        throw new Error(`its text is larger than ${kLinkTextBytes >> 20} MB, more than the ` +
                        'workbench takes from a link');
      }
      parts.push(value);
    }
  } catch (error) {
    if (length > kLinkTextBytes) throw error;
    throw new Error('its data does not decompress');
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

export async function linkFragment() {
  const text = new TextEncoder().encode(programText());
  return `#p=${toBase64Url(await through(new CompressionStream('deflate-raw'), text))}`;
}

let linkTimer = 0;
export function updateLink() {
  clearTimeout(linkTimer);
  linkTimer = setTimeout(async () => {
    wb.fragment = await linkFragment();
    history.replaceState(null, '', wb.fragment);
  }, 250);
}

// The program text of a fragment, or an Error saying why there is none.
async function fragmentText(fragment) {
  if (!fragment.startsWith('#p=')) throw new Error("it does not start with '#p='");
  const bytes = await inflate(fromBase64Url(fragment.slice(3)));
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new Error('its text is not UTF-8');
  }
}

// Loads the program of the address's fragment; false when there is none. A
// link that holds no operation at all leaves the program as it is.
export async function loadFragment() {
  const fragment = location.hash;
  if (!fragment || fragment === wb.fragment) return fragment !== '';
  wb.fragment = fragment;
  const refuse = (reason) => {
    say(`This link does not hold a texture program: ${reason}`, true);
    return false;
  };
  let text;
  try {
    text = await fragmentText(fragment);
  } catch (error) {
    return refuse(error.message);
  }
  const error = wb.calls.compilePrograms(text);
  if (error) return refuse(error);
  if (wb.calls.readPrograms().every((entries) => entries.length === 0)) {
    return refuse('its text holds no operation');
  }
  takeBufferedPrograms();
  return true;
}
