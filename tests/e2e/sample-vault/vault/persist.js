// Stores one value in the three kinds of site data that must survive a restart, and reads
// them back. Every function resolves to a plain object and also leaves it in
// window.lvPersistResult, for clients that cannot await a promise.
const LV_PERSIST_KEY = "lvPersist";
const LV_DB_NAME = "lvPersistDb";
const LV_STORE = "items";

function lvOpenDb() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(LV_DB_NAME, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(LV_STORE, { keyPath: "id" });
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function lvDbRequest(mode, use) {
  return lvOpenDb().then((db) => new Promise((resolve, reject) => {
    const tx = db.transaction(LV_STORE, mode);
    const request = use(tx.objectStore(LV_STORE));
    let value;
    request.onsuccess = () => { value = request.result; };
    tx.oncomplete = () => { db.close(); resolve(value); };
    tx.onerror = () => { db.close(); reject(tx.error); };
  }));
}

function lvReadCookie() {
  const entry = document.cookie.split("; ").find((c) => c.startsWith(LV_PERSIST_KEY + "="));
  return entry ? decodeURIComponent(entry.slice(LV_PERSIST_KEY.length + 1)) : null;
}

function lvPublish(result) {
  window.lvPersistResult = result;
  const shown = document.getElementById("persist-result");
  if (shown) shown.textContent = JSON.stringify(result);
  return result;
}

function lvPersistWrite(value) {
  window.lvPersistResult = undefined;
  const expires = new Date(Date.now() + 30 * 24 * 3600 * 1000).toUTCString();
  document.cookie = `${LV_PERSIST_KEY}=${encodeURIComponent(value)}; expires=${expires}; path=/; Secure; SameSite=Lax`;
  localStorage.setItem(LV_PERSIST_KEY, value);
  return lvDbRequest("readwrite", (store) => store.put({ id: LV_PERSIST_KEY, value }))
    .then(() => lvPublish({ written: value }), (error) => lvPublish({ error: String(error) }));
}

function lvPersistRead() {
  window.lvPersistResult = undefined;
  return lvDbRequest("readonly", (store) => store.get(LV_PERSIST_KEY))
    .then((record) => lvPublish({
      cookie: lvReadCookie(),
      localStorage: localStorage.getItem(LV_PERSIST_KEY),
      indexedDB: record ? record.value : null,
    }), (error) => lvPublish({ error: String(error) }));
}
